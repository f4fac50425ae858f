#pragma once
#include <deque>
#include <mutex>

#include "engine/net/NetEvent.h"

namespace engine::net {

// Hands events from the network thread to the thread that pumps them. Once closed it drops what it
// holds and everything pushed later, so a dropped client delivers nothing more.
class EventQueue {
 public:
  void Push(NetEvent event);
  std::deque<NetEvent> TakeAll();
  void Close();
  bool closed() const;

 private:
  mutable std::mutex mutex_;
  std::deque<NetEvent> events_;
  bool closed_ = false;
};

}  // namespace engine::net
