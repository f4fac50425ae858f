#include "engine/core/RoutineScheduler.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/GameClock.h"

namespace engine {

namespace {
// Frame times and waits are floats summed in doubles: "0.3 s" after "0.2 s" must not miss the frame at 0.5.
constexpr double kTimeSlack = 1e-5;
}  // namespace

RoutineScheduler::~RoutineScheduler() {
  for (auto& e : entries_)
    if (e->owner) e->owner->routines_ = nullptr;  // all of an owner's routines are here
}

RoutineId RoutineScheduler::Start(Component& owner, std::string_view name, Routine routine) {
  if (!routine.valid() || routine.done()) return 0;
  std::unique_ptr<RoutineEntry> entry;
  if (spare_.empty()) {
    entry = std::make_unique<RoutineEntry>();
  } else {
    entry = std::move(spare_.back());
    spare_.pop_back();
  }
  RoutineEntry& e = *entry;
  e.id = nextId_++;
  e.owner = &owner;
  e.name = Intern(name);
  e.wait = RoutineWait::None;
  e.resumeAt = 0;
  e.minFrame = 0;
  e.clock = &clock_;
  e.running = false;
  e.dead = false;
  e.root = std::move(routine);
  e.root.handle().promise().entry = &e;
  e.current = e.root.handle();
  e.nextOfOwner = owner.routines_;
  owner.routines_ = &e;
  entries_.push_back(std::move(entry));
  Resume(e);  // runs until its first wait
  return e.id;
}

std::string_view RoutineScheduler::Intern(std::string_view name) {
  if (name.empty()) return {};
  auto it = names_.find(name);
  if (it == names_.end()) it = names_.emplace(name).first;
  return *it;
}

void RoutineScheduler::Unlink(RoutineEntry& e) {
  for (RoutineEntry** at = &e.owner->routines_; *at; at = &(*at)->nextOfOwner)
    if (*at == &e) {
      *at = e.nextOfOwner;
      break;
    }
  e.nextOfOwner = nullptr;
  e.owner = nullptr;
}

void RoutineScheduler::Stop(RoutineEntry& e) {
  if (e.dead) return;
  e.dead = true;
  dirty_ = true;
  if (e.owner) Unlink(e);
}

void RoutineScheduler::StopAll(Component& owner) {
  // Newest first; Stop() unlinks each.
  while (owner.routines_) Stop(*owner.routines_);
}

void RoutineScheduler::Resume(RoutineEntry& e) {
  e.wait = RoutineWait::None;
  e.until = nullptr;
  e.running = true;
  e.current.resume();
  e.running = false;
  if (e.root.done()) Stop(e);
}

void RoutineScheduler::RunFrameWaits() {
  const uint64_t frame = clock_.frameCount();
  const double now = clock_.timePrecise();
  // Routines started during this walk wait for a later frame: walk only the ones present now.
  const size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineEntry& e = *entries_[i];
    if (e.dead || e.running || frame < e.minFrame) continue;
    bool ready = false;
    switch (e.wait) {
      case RoutineWait::Seconds:
        ready = now + kTimeSlack >= e.resumeAt;
        break;
      case RoutineWait::NextFrame:
        ready = true;
        break;
      case RoutineWait::Until:
        ready = !e.until || e.until();
        break;
      default:
        break;
    }
    if (ready && !e.dead) Resume(e);
  }
  Sweep();
}

void RoutineScheduler::RunEndOfFrame() {
  const uint64_t frame = clock_.frameCount();
  const size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineEntry& e = *entries_[i];
    if (e.dead || e.running || e.wait != RoutineWait::EndOfFrame) continue;
    if (e.minFrame > frame) continue;
    Resume(e);
  }
  Sweep();
}

void RoutineScheduler::Sweep() {
  if (!dirty_) return;
  dirty_ = false;
  // Move dead entries out first: destroying a frame may run code that stops or starts routines.
  size_t w = 0;
  for (size_t r = 0; r < entries_.size(); ++r) {
    if (entries_[r]->dead && !entries_[r]->running)
      dead_.push_back(std::move(entries_[r]));
    else
      entries_[w++] = std::move(entries_[r]);
  }
  entries_.resize(w);
  if (std::any_of(entries_.begin(), entries_.end(), [](const auto& e) { return e->dead; })) dirty_ = true;
  // Index by index: a frame's destruction may start a routine, which takes from spare_ but never
  // touches dead_.
  for (size_t i = 0; i < dead_.size(); ++i) {
    RoutineEntry& e = *dead_[i];
    e.root = Routine();
    e.current = {};
    e.until = nullptr;
  }
  for (auto& e : dead_) spare_.push_back(std::move(e));
  dead_.clear();
}

}  // namespace engine
