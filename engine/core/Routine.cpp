/*
 * Recycles coroutine frames per thread and records what a suspended routine waits for. The waits
 * write to the RoutineEntry reached through the promise, and the scheduler reads those fields once
 * resume() returns. Awaiting another routine passes control straight into the child, and its final
 * suspend hands it back to the parent.
 */
#include <cassert>
#include <new>
#include <utility>

#include "engine/core/GameClock.h"
#include "engine/core/RoutineScheduler.h"

namespace engine {

namespace detail {
namespace {
constexpr std::size_t kFrameGrain = 64;
constexpr std::size_t kFrameClasses = 32;  // frames up to 2 KiB are kept; bigger ones go back at once

struct FreeFrame {
  FreeFrame* next;
};

thread_local bool t_framePoolGone =
    false;  // set when the thread's pool is torn down: frames freed later go to the heap

struct FramePool {
  FreeFrame* free[kFrameClasses] = {};
  ~FramePool() {
    for (FreeFrame*& head : free)
      while (head) ::operator delete(std::exchange(head, head->next));
    t_framePoolGone = true;
  }
};
thread_local FramePool t_framePool;

// Rounds up, so 65 to 128 bytes give class 2, kept in free[1]; size 0 gives class 0, which is
// never pooled.
std::size_t FrameClass(std::size_t size) {
  return (size + kFrameGrain - 1) / kFrameGrain;
}
}  // namespace

void* AllocateRoutineFrame(std::size_t size) {
  const std::size_t c = FrameClass(size);
  if (c == 0 || c > kFrameClasses || t_framePoolGone) return ::operator new(size);
  if (FreeFrame* f = t_framePool.free[c - 1]) {
    t_framePool.free[c - 1] = f->next;
    return f;
  }
  // Takes the whole class, 128 bytes for a request of 65, so a reused frame fits any size of its
  // class.
  return ::operator new(c* kFrameGrain);
}

void FreeRoutineFrame(void* frame, std::size_t size) noexcept {
  const std::size_t c = FrameClass(size);
  if (c == 0 || c > kFrameClasses || t_framePoolGone) {
    ::operator delete(frame);
    return;
  }
  t_framePool.free[c - 1] = new (frame) FreeFrame{t_framePool.free[c - 1]};
}
}  // namespace detail

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
  promise_type& p = h.promise();
  if (p.parent) {
    // The parent's next wait is resumed through current, which must stop naming the finished child
    // before the parent runs.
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
  // Even a wait of zero seconds begun in frame 10 cannot end before frame 11.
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
  // The current frame counts, so a wait begun in frame 10's update can end at that frame's close.
  e.minFrame = e.clock->frameCount();
}

void WaitUntil::await_suspend(Routine::Handle h) noexcept {
  RoutineEntry& e = EntryOf(h);
  e.wait = RoutineWait::Until;
  e.until = std::move(condition);
  e.minFrame = e.clock->frameCount() + 1;
}

}  // namespace engine
