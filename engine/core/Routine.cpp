#include <cassert>

#include "engine/core/GameClock.h"
#include "engine/core/RoutineScheduler.h"

namespace engine {

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
  promise_type& p = h.promise();
  if (p.parent) {
    if (p.entry) p.entry->current = p.parent;
    return p.parent;
  }
  return std::noop_coroutine();
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
  promise_type& child = h_.promise();
  child.entry = parent.promise().entry;
  child.parent = parent;
  if (child.entry) child.entry->current = h_;
  return h_;
}

namespace {
RoutineEntry& EntryOf(Routine::Handle h) {
  RoutineEntry* e = h.promise().entry;
  assert(e && "a routine waits only after Component::StartRoutine started it");
  return *e;
}
}  // namespace

void WaitForSeconds::await_suspend(Routine::Handle h) const noexcept {
  RoutineEntry& e = EntryOf(h);
  e.wait = RoutineWait::Seconds;
  e.resumeAt = e.clock->timePrecise() + seconds;
  e.minFrame = e.clock->frameCount() + 1;
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
  RoutineEntry& e = EntryOf(h);
  e.wait = RoutineWait::NextFrame;
  e.minFrame = e.clock->frameCount() + 1;
}

void EndOfFrame::await_suspend(Routine::Handle h) const noexcept {
  RoutineEntry& e = EntryOf(h);
  e.wait = RoutineWait::EndOfFrame;
  e.minFrame = e.clock->frameCount();
}

void WaitUntil::await_suspend(Routine::Handle h) noexcept {
  RoutineEntry& e = EntryOf(h);
  e.wait = RoutineWait::Until;
  e.until = std::move(condition);
  e.minFrame = e.clock->frameCount() + 1;
}

}  // namespace engine
