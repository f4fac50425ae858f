#pragma once
#include <memory>

namespace asio {
class io_context;
}

namespace engine::net {

// One background thread running network I/O. A client makes its own unless it is given one to
// share (a load run drives a thousand clients from a handful of these).
class NetIoThread {
 public:
  NetIoThread();
  ~NetIoThread();  // stops the loop and joins the thread
  NetIoThread(const NetIoThread&) = delete;
  NetIoThread& operator=(const NetIoThread&) = delete;

  asio::io_context& context();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine::net
