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
    if (e->owner) {
      auto& list = e->owner->routines_;
      list.erase(std::remove(list.begin(), list.end(), e.get()), list.end());
    }
}

RoutineId RoutineScheduler::Start(Component& owner, std::string_view name, Routine routine) {
  if (!routine.valid() || routine.done()) return 0;
  auto entry = std::make_unique<RoutineEntry>();
  RoutineEntry& e = *entry;
  e.id = nextId_++;
  e.owner = &owner;
  e.name = std::string(name);
  e.clock = &clock_;
  e.root = std::move(routine);
  e.root.handle().promise().entry = &e;
  e.current = e.root.handle();
  owner.routines_.push_back(&e);
  entries_.push_back(std::move(entry));
  Resume(e);  // runs until its first wait
  return e.id;
}

void RoutineScheduler::Stop(RoutineEntry& e) {
  if (e.dead) return;
  e.dead = true;
  dirty_ = true;
  if (e.owner) {
    auto& list = e.owner->routines_;
    list.erase(std::remove(list.begin(), list.end(), &e), list.end());
    e.owner = nullptr;
  }
}

void RoutineScheduler::StopAll(Component& owner) {
  // Stop() edits the owner's list.
  while (!owner.routines_.empty()) Stop(*owner.routines_.back());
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
      case RoutineWait::Seconds: ready = now + kTimeSlack >= e.resumeAt; break;
      case RoutineWait::NextFrame: ready = true; break;
      case RoutineWait::Until: ready = !e.until || e.until(); break;
      default: break;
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
  std::vector<std::unique_ptr<RoutineEntry>> dead;
  size_t w = 0;
  for (size_t r = 0; r < entries_.size(); ++r) {
    if (entries_[r]->dead && !entries_[r]->running)
      dead.push_back(std::move(entries_[r]));
    else
      entries_[w++] = std::move(entries_[r]);
  }
  entries_.resize(w);
  if (std::any_of(entries_.begin(), entries_.end(), [](const auto& e) { return e->dead; })) dirty_ = true;
  dead.clear();
}

}  // namespace engine
