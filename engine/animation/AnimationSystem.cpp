/*
 * Keeps enabled animators in a list that Animate walks. Each animator stores its own index, so
 * Remove just nulls that entry. Tidy closes the gaps and restores creation order before and after
 * the walk.
 */
#include "engine/animation/AnimationSystem.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/core/World.h"

namespace engine {

void AnimationSystem::Add(Animator* a) {
  if (a->systemSlot_ >= 0) return;
  if (!list_.empty() && list_.back() && list_.back()->creationOrder() > a->creationOrder()) unsorted_ = true;
  a->systemSlot_ = static_cast<int>(list_.size());
  list_.push_back(a);
}

void AnimationSystem::Remove(Animator* a) {
  if (a->systemSlot_ < 0) return;
  // Erasing here would shift later entries under a running walk.
  list_[a->systemSlot_] = nullptr;
  a->systemSlot_ = -1;
  holes_ = true;
}

void AnimationSystem::Tidy() {
  // Nulls go first because the sort's comparison dereferences its entries.
  if (holes_) list_.erase(std::remove(list_.begin(), list_.end(), nullptr), list_.end());
  if (unsorted_)
    std::stable_sort(list_.begin(), list_.end(), [](const Animator* x, const Animator* y) {
      return x->creationOrder() < y->creationOrder();
    });
  // [A, null, B] becomes [A, B], so B's slot drops from 2 to 1; Remove relies on it.
  if (holes_ || unsorted_)
    for (size_t i = 0; i < list_.size(); ++i) list_[i]->systemSlot_ = static_cast<int>(i);
  holes_ = unsorted_ = false;
}

void AnimationSystem::Animate(float dt) {
  Tidy();
  Animator::AdvanceAll(list_, dt, samples_, world_.handles(), world_.transformClock());
  samples_.Forget();
  Tidy();
}

// Skips the nulls that await Tidy.
size_t AnimationSystem::animatorCount() const {
  return static_cast<size_t>(std::count_if(list_.begin(), list_.end(), [](const Animator* a) { return a; }));
}

}  // namespace engine
