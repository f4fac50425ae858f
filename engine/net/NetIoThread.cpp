/*
 * Runs an asio loop on one thread from construction until destruction.
 */
#include "engine/net/NetIoThread.h"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <thread>

namespace engine::net {

struct NetIoThread::Impl {
  asio::io_context io{1};
  // The guard must exist before the thread starts; otherwise run() would find no work and return
  // at once.
  asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
  std::thread thread{[this] { io.run(); }};
};

NetIoThread::NetIoThread() : impl_(std::make_unique<Impl>()) {}

NetIoThread::~NetIoThread() {
  impl_->work.reset();
  impl_->io.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

asio::io_context& NetIoThread::context() {
  return impl_->io;
}

}  // namespace engine::net
