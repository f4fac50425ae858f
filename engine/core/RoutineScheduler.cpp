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
  e.slot = static_cast<uint32_t>(entries_.size());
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
  stopped_.push_back(&e);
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
  if (e.root.done())
    Stop(e);
  else
    File(e);
}

namespace {
// Soonest on top of the heap.
struct LaterWake {
  template <class W>
  bool operator()(const W& a, const W& b) const {
    return a.resumeAt > b.resumeAt;
  }
};
// Start order: ids only grow, and the entry list keeps the order routines started in.
template <class W>
void InStartOrder(std::vector<W>& v) {
  auto byId = [](const W& a, const W& b) { return a.id < b.id; };
  if (!std::is_sorted(v.begin(), v.end(), byId)) std::sort(v.begin(), v.end(), byId);
}
}  // namespace

// A routine waits only where it suspended, and it suspends only inside Resume: filing it there is
// enough for every walk to find it.
void RoutineScheduler::File(RoutineEntry& e) {
  switch (e.wait) {
    case RoutineWait::Seconds:
      PushTimed(e);
      break;
    case RoutineWait::NextFrame:
    case RoutineWait::Until:
      polled_.push_back({&e, e.id, 0});
      break;
    case RoutineWait::EndOfFrame:
      endOfFrame_.push_back({&e, e.id, 0});
      break;
    case RoutineWait::None:
      break;
  }
}

void RoutineScheduler::PushTimed(RoutineEntry& e) {
  // Stopped routines leave their records behind; once they outnumber the waiting ones, drop them.
  if (timed_.size() >= 2 * entries_.size() + 64) {
    std::erase_if(timed_,
                  [](const Waiting& w) { return !w.Current() || w.entry->wait != RoutineWait::Seconds; });
    std::make_heap(timed_.begin(), timed_.end(), LaterWake{});
  }
  timed_.push_back({&e, e.id, e.resumeAt});
  std::push_heap(timed_.begin(), timed_.end(), LaterWake{});
}

void RoutineScheduler::RunFrameWaits() {
  const uint64_t frame = clock_.frameCount();
  const double now = clock_.timePrecise();
  // Routines started or resumed during this walk wait for a later frame: the candidates are the
  // ones filed before it, visited in start order as if every routine were looked at in turn.
  due_.clear();
  due_.swap(polled_);
  while (!timed_.empty() && now + kTimeSlack >= timed_.front().resumeAt) {
    std::pop_heap(timed_.begin(), timed_.end(), LaterWake{});
    const Waiting w = timed_.back();
    timed_.pop_back();
    if (w.Current() && w.entry->wait == RoutineWait::Seconds) due_.push_back(w);
  }
  InStartOrder(due_);
  for (size_t i = 0; i < due_.size(); ++i) {
    if (!due_[i].Current()) continue;
    RoutineEntry& e = *due_[i].entry;
    if (e.running) continue;  // filed again when it suspends
    bool ready = false;
    if (frame >= e.minFrame) {
      switch (e.wait) {
        case RoutineWait::Seconds:  // off the heap: its time has come
        case RoutineWait::NextFrame:
          ready = true;
          break;
        case RoutineWait::Until:
          ready = !e.until || e.until();
          break;
        default:
          break;
      }
    }
    if (e.dead) continue;
    if (ready)
      Resume(e);
    else
      File(e);  // still waiting: a wait begun this frame, or a condition not met yet
  }
  Sweep();
}

void RoutineScheduler::RunEndOfFrame() {
  const uint64_t frame = clock_.frameCount();
  due_.clear();
  due_.swap(endOfFrame_);
  InStartOrder(due_);
  for (size_t i = 0; i < due_.size(); ++i) {
    if (!due_[i].Current()) continue;
    RoutineEntry& e = *due_[i].entry;
    if (e.running || e.wait != RoutineWait::EndOfFrame) continue;
    if (e.minFrame > frame)
      File(e);
    else
      Resume(e);
  }
  Sweep();
}

void RoutineScheduler::Sweep() {
  if (stopped_.empty()) return;
  // Frames go in start order, as they always have: their locals' destructors may have effects.
  auto byId = [](const RoutineEntry* a, const RoutineEntry* b) { return a->id < b->id; };
  if (!std::is_sorted(stopped_.begin(), stopped_.end(), byId))
    std::sort(stopped_.begin(), stopped_.end(), byId);
  // Move dead entries out first: destroying a frame may run code that stops or starts routines.
  size_t keep = 0;
  for (RoutineEntry* e : stopped_) {
    if (e->running) {  // stopped itself: goes once it is out of its step
      stopped_[keep++] = e;
      continue;
    }
    const size_t at = e->slot;
    dead_.push_back(std::move(entries_[at]));
    if (at + 1 != entries_.size()) {
      entries_[at] = std::move(entries_.back());
      entries_[at]->slot = static_cast<uint32_t>(at);
    }
    entries_.pop_back();
  }
  stopped_.resize(keep);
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
