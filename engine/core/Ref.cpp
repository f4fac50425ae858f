/*
 * Implements weak handles and the redirection of their copies when an object tree is cloned. While
 * a CloneContext is current on the thread, copy-constructed handles are recorded and destroyed
 * ones withdrawn; Remap then rebinds those whose target has a mapped copy. Contexts nest through
 * previous_, so they must end in reverse order of creation.
 */
#include "engine/core/Ref.h"

#include <algorithm>
#include <utility>

namespace engine {

namespace {
thread_local CloneContext* tCurrent = nullptr;
}

RefBase::RefBase(const RefBase& o) : table_(o.table_), slot_(o.slot_), generation_(o.generation_) {
  if (tCurrent) tCurrent->Record(this);
}

RefBase::~RefBase() {
  if (tCurrent) tCurrent->Forget(this);
}

void RefBase::Bind(const Object* o) {
  // An object not registered in a table binds as empty, just like null.
  if (!o || !o->table_) {
    table_ = nullptr;
    slot_ = generation_ = 0;
    return;
  }
  table_ = o->table_;
  slot_ = o->slot_;
  generation_ = o->generation_;
}

std::vector<std::vector<CloneContext::Pair>>& CloneContext::SparePairs() {
  thread_local std::vector<std::vector<Pair>> spare;
  return spare;
}

std::vector<std::vector<RefBase*>>& CloneContext::SpareRefs() {
  thread_local std::vector<std::vector<RefBase*>> spare;
  return spare;
}

CloneContext::CloneContext() : previous_(tCurrent) {
  if (auto& s = SparePairs(); !s.empty()) {
    pairs_ = std::move(s.back());
    s.pop_back();
  }
  if (auto& s = SpareRefs(); !s.empty()) {
    refs_ = std::move(s.back());
    s.pop_back();
  }
  tCurrent = this;
}

CloneContext::~CloneContext() {
  // After Remap the previous context is already current again, so it is restored here only if
  // Remap never ran.
  if (active_) tCurrent = previous_;
  pairs_.clear();
  refs_.clear();
  SparePairs().push_back(std::move(pairs_));
  SpareRefs().push_back(std::move(refs_));
}

CloneContext* CloneContext::current() { return tCurrent; }

// Remap writes through the recorded pointers, so a handle that dies earlier must leave the list.
void CloneContext::Forget(RefBase* r) {
  // Temporaries die young: look from the back.
  for (size_t i = refs_.size(); i-- > 0;) {
    if (refs_[i] == r) {
      refs_.erase(refs_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

void CloneContext::Remap() {
  tCurrent = previous_;
  active_ = false;
  std::sort(pairs_.begin(), pairs_.end(),
            [](const Pair& a, const Pair& b) { return a.original < b.original; });
  for (RefBase* r : refs_) {
    const Object* target = r->ResolveObject();
    if (!target) continue;
    auto it = std::lower_bound(pairs_.begin(), pairs_.end(), target,
                               [](const Pair& p, const Object* t) { return p.original < t; });
    // A target without a mapped copy lies outside the cloned tree, and its handle stays as it was.
    if (it != pairs_.end() && it->original == target) r->Bind(it->copy);
  }
  refs_.clear();
}

}  // namespace engine
