/*
 * A game client over TCP with an optional UDP handshake. Public calls encode their packet on the
 * calling thread and post the work to the I/O thread, where Impl runs chains of asio handlers:
 * connect, a repeating read, one write at a time, and timers. Outcomes and server packets become
 * NetEvents in the queue, and Pump takes them out and runs the registered handlers on its own
 * caller's thread. Handlers that use Impl hold a shared pointer to it, so it can outlive the
 * GameClient while work is pending.
 */
#include "engine/net/GameClient.h"

#include <array>
#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ip/udp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <chrono>
#include <deque>
#include <vector>

#include "engine/net/EventQueue.h"
#include "engine/net/FrameDecoder.h"
#include "engine/net/NetIoThread.h"
#include "engine/net/PacketCodec.h"

namespace engine::net {
namespace {

using asio::ip::tcp;
using asio::ip::udp;

// Timers take the steady clock's own integer ticks, so fractional seconds are cast explicitly;
// parts smaller than a tick are cut off.
std::chrono::steady_clock::duration Seconds(double s) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

}  // namespace

// Everything here except `queue` and `connected` is touched only on the I/O thread.
struct GameClient::Impl : std::enable_shared_from_this<Impl> {
  Impl(asio::io_context& context, ClientOptions o)
      : io(context),
        options(o),
        resolver(context),
        socket(context),
        connectTimer(context),
        keepalive(context),
        udpResolver(context),
        udpSocket(context),
        udpTimer(context),
        decoder(o.maxFrameBytes) {}

  asio::io_context& io;
  ClientOptions options;
  EventQueue queue;
  std::atomic<bool> connected{false};

  tcp::resolver resolver;
  tcp::socket socket;
  asio::steady_timer connectTimer;
  asio::steady_timer keepalive;
  udp::resolver udpResolver;
  udp::socket udpSocket;
  asio::steady_timer udpTimer;

  // Its cap is maxFrameBytes, the same limit Write applies to outgoing payloads.
  FrameDecoder decoder;
  // Belongs to the single pending read; the next read starts only after its bytes were fed to the
  // decoder.
  std::array<uint8_t, 8192> readBuffer{};
  std::array<uint8_t, 2048> udpBuffer{};
  // Encoded frames in sending order. The front one is the write in flight and stays here until its
  // handler pops it.
  std::deque<std::vector<uint8_t>> writes;
  // A member because an asynchronous send reads it after UdpSend returns, and each retry sends the
  // same bytes.
  std::vector<uint8_t> udpHello;
  bool started = false;  // Connect was called
  bool open = false;     // TCP is connected and not closed
  bool closeAfterWrites = false;
  // True while a UDP handshake runs; once false, late timer expiries and datagrams are ignored.
  bool udpBusy = false;
  int udpTries = 0;
  // Stays negative until LoginOk arrives, which is how StartUdp tells that a login has happened.
  int32_t userId = -1;
  std::string udpToken;
  // Filled by a Lost packet ahead of the actual close, then reported by Lost() when the connection
  // ends.
  DisconnectReason lostReason = DisconnectReason::Unknown;

  void Push(NetEvent e) { queue.Push(std::move(e)); }

  void Fail(NetEventType type, std::string message) {
    NetEvent e;
    e.type = type;
    e.errorMessage = std::move(message);
    Push(std::move(e));
  }

  // Resolves and connects under one time limit. The timer raises no event itself: it cancels the
  // resolver and closes the socket, and the pending step then ends with an error that goes through
  // ConnectFailed. Since started is never reset, a client makes a single attempt.
  void StartConnect(const std::string& host, uint16_t port) {
    if (started) return Fail(NetEventType::Connection, "connect was already called on this client");
    started = true;
    connectTimer.expires_after(Seconds(options.connectTimeoutSeconds));
    connectTimer.async_wait([self = shared_from_this()](const asio::error_code& ec) {
      // A cancelled wait arrives with ec set. The open check covers an expiry that was already
      // queued when the connection succeeded.
      if (!ec && !self->open) {
        self->resolver.cancel();
        self->socket.close();
      }
    });
    resolver.async_resolve(
        host, std::to_string(port),
        [self = shared_from_this()](const asio::error_code& ec, tcp::resolver::results_type r) {
          if (ec) return self->ConnectFailed(ec.message());
          asio::async_connect(self->socket, r, [self](const asio::error_code& ec2, const tcp::endpoint&) {
            if (ec2) return self->ConnectFailed(ec2.message());
            self->Connected();
          });
        });
  }

  void ConnectFailed(std::string message) {
    connectTimer.cancel();
    Fail(NetEventType::Connection, std::move(message));
  }

  void Connected() {
    connectTimer.cancel();
    asio::error_code ignored;
    // Turns off Nagle's algorithm so small packets are not held back to be merged. A failure here
    // is ignored, as the connection works without it.
    socket.set_option(tcp::no_delay(true), ignored);
    // Set before Read and ArmKeepalive, since their handlers, and Write, do nothing useful while
    // open is false.
    open = true;
    connected = true;
    NetEvent e;
    e.type = NetEventType::Connection;
    e.success = true;
    Push(std::move(e));
    Read();
    ArmKeepalive();
  }

  // Starts the quiet period over. A new expiry cancels the earlier wait, whose handler then
  // returns on its error. WriteNext calls this whenever the queue drains, so with a 30-second
  // setting and a last write finishing at 10 seconds, the ping goes out at 40. The ping is a write
  // too and arms the next one.
  void ArmKeepalive() {
    keepalive.expires_after(Seconds(options.keepaliveSeconds));
    keepalive.async_wait([self = shared_from_this()](const asio::error_code& ec) {
      if (ec || !self->open) return;
      self->Write(PacketCodec::Encode(Packet(PacketType::Ping)));
    });
  }

  void Read() {
    socket.async_read_some(asio::buffer(readBuffer),
                           [self = shared_from_this()](const asio::error_code& ec, size_t n) {
                             if (ec) return self->Lost();
                             self->decoder.Feed(std::span<const uint8_t>(self->readBuffer.data(), n));
                             std::vector<uint8_t> payload;
                             // One read may complete several frames or none, so frames are taken
                             // until the decoder wants more. An oversized frame just continues the
                             // loop, and a payload that does not decode is dropped without ending
                             // the connection.
                             for (;;) {
                               const auto r = self->decoder.Next(payload);
                               if (r == FrameDecoder::Result::NeedMore) break;
                               if (r == FrameDecoder::Result::Frame) {
                                 if (auto p = PacketCodec::Decode(payload)) self->Handle(std::move(*p));
                               }
                             }
                             if (self->open) self->Read();
                           });
  }

  void Handle(Packet p) {
    NetEvent e;
    switch (p.type) {
      case PacketType::LoginOk:
        userId = p.userId;
        udpToken = p.token;
        e.type = NetEventType::Login;
        e.success = true;
        e.user = {p.userId, std::move(p.userName)};
        break;
      case PacketType::LoginError:
        e.type = NetEventType::LoginError;
        e.errorMessage = std::move(p.message);
        break;
      case PacketType::JoinOk:
        e.type = NetEventType::RoomJoin;
        e.success = true;
        e.room = {p.roomId, std::move(p.roomName), p.roomCapacity};
        break;
      case PacketType::JoinError:
        e.type = NetEventType::RoomJoinError;
        e.errorMessage = std::move(p.message);
        break;
      case PacketType::Extension:
        e.type = NetEventType::ExtensionResponse;
        e.success = true;
        e.cmd = std::move(p.cmd);
        e.params = std::move(p.params);
        break;
      case PacketType::Lost:
        // Only remembers the reason; the event follows when the connection really ends.
        lostReason = ReasonFromName(p.message);
        return;
      default:
        return;  // not something a server sends
    }
    Push(std::move(e));
  }

  // Drops the payload silently when TCP is not open or the payload exceeds the cap, so a login
  // posted before the connection is up is not sent later.
  void Write(std::vector<uint8_t> payload) {
    if (!open || payload.size() > options.maxFrameBytes) return;
    writes.push_back(FrameDecoder::Encode(payload));
    // A size of 1 means nothing was in flight. Otherwise the running write's handler reaches this
    // frame in turn, which keeps two writes from mixing their bytes on the stream.
    if (writes.size() == 1) WriteNext();
  }

  void WriteNext() {
    asio::async_write(socket, asio::buffer(writes.front()),
                      [self = shared_from_this()](const asio::error_code& ec, size_t) {
                        // A write that finished just as the connection closed: nothing left to send.
                        if (!self->open) return;
                        if (ec) return self->Lost();
                        // Popped only now because the write was reading this frame's bytes.
                        self->writes.pop_front();
                        if (!self->writes.empty()) return self->WriteNext();
                        if (self->closeAfterWrites) return self->Close();
                        if (self->open) self->ArmKeepalive();
                      });
  }

  // The connection ended from the far side or by an error.
  void Lost() {
    // A failing read and a failing write can both end up here; the first closes the connection, so
    // the loss is reported once.
    if (!open) return;
    Close();
    NetEvent e;
    e.type = NetEventType::ConnectionLost;
    e.reason = lostReason;
    Push(std::move(e));
  }

  // Ends all pending work and pushes no event, leaving that to the caller. Repeating it does no
  // harm: cancelling idle timers has no effect, and socket errors are discarded.
  void Close() {
    open = false;
    connected = false;
    asio::error_code ignored;
    resolver.cancel();
    udpResolver.cancel();
    connectTimer.cancel();
    keepalive.cancel();
    udpTimer.cancel();
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    udpSocket.close(ignored);
    // The queue stays: a write still in flight reads its front until its handler runs.
  }

  // A polite close: the bye goes out behind anything still queued, with a short limit on waiting.
  void Leave() {
    // Still connecting or already closed: there is nobody to send the bye to.
    if (!open) return Close();
    closeAfterWrites = true;
    Write(PacketCodec::Encode(Packet(PacketType::Bye)));
    // This timer is idle once connected, so it serves again as the limit. If the writes drain
    // first, WriteNext closes and that cancels it.
    connectTimer.expires_after(Seconds(2));
    connectTimer.async_wait([self = shared_from_this()](const asio::error_code& ec) {
      if (!ec) self->Close();
    });
  }

  void StartUdp(const std::string& host, uint16_t port) {
    // The hello carries the user id and token from LoginOk, so the login must come first.
    if (!open || userId < 0) return Fail(NetEventType::UdpInit, "not logged in");
    if (udpBusy) return;
    udpBusy = true;
    Packet hello(PacketType::UdpHello);
    hello.userId = userId;
    hello.token = udpToken;
    udpHello = PacketCodec::Encode(hello);
    udpResolver.async_resolve(
        host, std::to_string(port),
        [self = shared_from_this()](const asio::error_code& ec, udp::resolver::results_type r) {
          if (ec || r.empty()) return self->UdpDone(false, "cannot resolve the UDP host");
          asio::error_code err;
          // The socket must match the address family of the resolved endpoint, IPv4 or IPv6.
          // Connecting it then limits what it receives to that peer.
          self->udpSocket.open(r.begin()->endpoint().protocol(), err);
          if (!err) self->udpSocket.connect(*r.begin(), err);
          if (err) return self->UdpDone(false, err.message());
          self->UdpReceive();
          self->UdpSend();
        });
  }

  // Datagrams can vanish, so the send result is ignored and the timer decides. With 3 attempts one
  // second apart, hellos leave at 0, 1 and 2 seconds and failure is reported at 3.
  void UdpSend() {
    ++udpTries;
    udpSocket.async_send(asio::buffer(udpHello), [](const asio::error_code&, size_t) {});
    udpTimer.expires_after(Seconds(options.udpRetrySeconds));
    udpTimer.async_wait([self = shared_from_this()](const asio::error_code& ec) {
      if (ec || !self->udpBusy) return;
      if (self->udpTries >= self->options.udpAttempts)
        return self->UdpDone(false, "no answer to the UDP handshake");
      self->UdpSend();
    });
  }

  void UdpReceive() {
    udpSocket.async_receive(
        asio::buffer(udpBuffer), [self = shared_from_this()](const asio::error_code& ec, size_t n) {
          if (ec == asio::error::operation_aborted || !self->udpBusy) return;
          if (!ec) {
            auto p = PacketCodec::Decode(std::span<const uint8_t>(self->udpBuffer.data(), n));
            if (p && p->type == PacketType::UdpOk) return self->UdpDone(true, {});
          }
          self->UdpReceive();  // a refused datagram or noise: keep listening until the retries run out
        });
  }

  void UdpDone(bool ok, std::string message) {
    // The answer and the last timer expiry can both be waiting to run; whichever comes first
    // decides, and the other stops here.
    if (!udpBusy) return;
    udpBusy = false;
    udpTimer.cancel();
    NetEvent e;
    e.type = NetEventType::UdpInit;
    e.success = ok;
    e.errorMessage = std::move(message);
    Push(std::move(e));
  }
};

// Clients given the same NetIoThread share its context; without one, the client creates its own.
GameClient::GameClient(ClientOptions options, std::shared_ptr<NetIoThread> io)
    : io_(io ? std::move(io) : std::make_shared<NetIoThread>()),
      impl_(std::make_shared<Impl>(io_->context(), options)) {}

GameClient::~GameClient() {
  // The posted Leave holds its own reference to Impl, so the reset below does not cut it short.
  Disconnect();
  impl_.reset();
}

void GameClient::Connect(const std::string& host, uint16_t port) {
  asio::post(impl_->io, [self = impl_, host, port] { self->StartConnect(host, port); });
}

void GameClient::Login(const std::string& userName, const std::string& password, const std::string& zone) {
  Packet p(PacketType::Login);
  p.zone = zone;
  p.userName = userName;
  p.password = password;
  // Encoding happens here, so only finished bytes cross to the I/O thread and the caller's strings
  // may change at once.
  asio::post(impl_->io,
             [self = impl_, bytes = PacketCodec::Encode(p)]() mutable { self->Write(std::move(bytes)); });
}

void GameClient::JoinRoom(const std::string& roomName) {
  Packet p(PacketType::JoinRoom);
  p.roomName = roomName;
  asio::post(impl_->io,
             [self = impl_, bytes = PacketCodec::Encode(p)]() mutable { self->Write(std::move(bytes)); });
}

void GameClient::SendExtension(const std::string& cmd, const NetObject& params) {
  // A default-made room supplies the room id for a request that names no room.
  SendExtension(cmd, params, NetRoom{});
}

void GameClient::SendExtension(const std::string& cmd, const NetObject& params, const NetRoom& room) {
  Packet p(PacketType::Extension);
  p.cmd = cmd;
  p.params = params;
  p.roomId = room.id;
  asio::post(impl_->io,
             [self = impl_, bytes = PacketCodec::Encode(p)]() mutable { self->Write(std::move(bytes)); });
}

void GameClient::InitUdp(const std::string& host, uint16_t port) {
  asio::post(impl_->io, [self = impl_, host, port] { self->StartUdp(host, port); });
}

void GameClient::Disconnect() {
  // A closed queue marks an earlier Disconnect, so the destructor's call after an explicit one
  // posts nothing.
  if (impl_->queue.closed()) return;
  // Closed before Leave is posted, so nothing raised during the teardown reaches a handler.
  impl_->queue.Close();
  impl_->connected = false;
  asio::post(impl_->io, [self = impl_] { self->Leave(); });
}

bool GameClient::IsConnected() const {
  return impl_->connected;
}

GameClient::HandlerId GameClient::AddHandler(NetEventType type, Handler handler) {
  const HandlerId id = nextHandler_++;
  handlers_.emplace(id, std::make_pair(type, std::move(handler)));
  return id;
}

void GameClient::RemoveHandler(HandlerId id) {
  handlers_.erase(id);
}

void GameClient::RemoveAllHandlers() {
  handlers_.clear();
}

// Delivers the events queued at the time of the call and returns how many it took up, including
// those with no handler. Events pushed meanwhile wait for the next call.
size_t GameClient::Pump() {
  size_t delivered = 0;
  for (NetEvent& e : impl_->queue.TakeAll()) {
    // A handler may disconnect, which drops the rest of the batch: if the first of three events
    // does so, the result is 1.
    if (impl_->queue.closed()) break;
    ++delivered;
    // Ids are collected first because handlers may add or remove entries while they run. One added
    // now waits for the next event, and one removed before its turn fails the lookup below and is
    // skipped.
    std::vector<HandlerId> ids;
    for (const auto& [id, h] : handlers_)
      if (h.first == e.type) ids.push_back(id);
    for (HandlerId id : ids) {
      auto it = handlers_.find(id);
      if (it == handlers_.end()) continue;
      Handler h = it->second.second;  // a copy: the handler may remove itself
      h(e);
      if (impl_->queue.closed()) break;
    }
  }
  return delivered;
}

}  // namespace engine::net
