/*
 * Lets a test talk to the server over a TCP socket at three levels: loose bytes, framed payloads
 * and whole packets. Sent packets go through PacketCodec and then the frame encoder; received
 * bytes collect in one decoder, from which Receive takes a frame at a time. A closed connection is
 * noticed only while reading, so closed() stays false until Receive or WaitForClose has run into
 * the end.
 */
#pragma once
// A plain-socket peer for feeding the server bytes no real client would send.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <vector>

#include "engine/net/FrameDecoder.h"
#include "engine/net/PacketCodec.h"

namespace brannoch::server {

class RawPeer {
 public:
  explicit RawPeer(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    // A failed connect is only recorded here; the test has to ask connected().
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~RawPeer() { ::close(fd_); }

  bool connected() const { return connected_; }
  bool closed() const { return closed_; }

  void SendBytes(const std::vector<uint8_t>& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      // One call may take just part of the data, hence the loop. MSG_NOSIGNAL turns writing to a
      // closed connection into an error return; otherwise SIGPIPE could end the test process.
      const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
  }
  void SendFrame(const std::vector<uint8_t>& payload) {
    SendBytes(engine::net::FrameDecoder::Encode(payload));
  }
  void Send(const engine::net::Packet& p) { SendFrame(engine::net::PacketCodec::Encode(p)); }

  // The next packet within `seconds`; none on timeout or once the server has closed the connection.
  std::optional<engine::net::Packet> Receive(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::vector<uint8_t> payload;
    for (;;) {
      // Buffered frames come before the closed check, since one read can bring several frames and
      // the last ones must still be delivered after the server has hung up.
      if (decoder_.Next(payload) == engine::net::FrameDecoder::Result::Frame)
        return engine::net::PacketCodec::Decode(payload);
      if (closed_) return std::nullopt;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{fd_, POLLIN, 0};
      // A timeout goes round again and ends at the deadline check, where a rest below one
      // millisecond already counts as none.
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      uint8_t buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        closed_ = true;
        continue;
      }
      decoder_.Feed(std::span<const uint8_t>(buf, static_cast<size_t>(n)));
    }
  }

  // Reads until the server closes the connection; the reason of its last words, if any.
  std::optional<std::string> WaitForClose(double seconds) {
    std::optional<std::string> reason;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!closed_ && std::chrono::steady_clock::now() < until) {
      // Short slices let the loop recheck its deadline; packets other than Lost are discarded.
      if (auto p = Receive(0.05); p && p->type == engine::net::PacketType::Lost) reason = p->message;
    }
    // Both a timeout and a close without a Lost packet give nullopt; closed() tells them apart.
    return closed_ ? reason : std::nullopt;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
  engine::net::FrameDecoder decoder_{1 << 16};
};

}  // namespace brannoch::server
