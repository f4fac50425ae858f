/*
 * A mutex-guarded event queue: pushing appends, taking swaps the whole deque out so the caller
 * walks it without holding the lock, and closing empties it for good.
 */
#include "engine/net/EventQueue.h"

namespace engine::net {

void EventQueue::Push(NetEvent event) {
  std::lock_guard lock(mutex_);
  if (!closed_) events_.push_back(std::move(event));
}

std::deque<NetEvent> EventQueue::TakeAll() {
  std::lock_guard lock(mutex_);
  std::deque<NetEvent> out;
  out.swap(events_);
  return out;
}

void EventQueue::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  events_.clear();
}

bool EventQueue::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace engine::net
