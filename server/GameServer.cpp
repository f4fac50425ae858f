/*
 * Accepts TCP connections, cuts their bytes into frames, passes decoded packets to the zone and
 * queues the zone's answers. A UDP socket answers handshakes from logged-in users, and a repeating
 * timer drives the zone and ends idle connections. Open arms these loops and Run or Start runs
 * them on one thread, so sessions and zone need no locks. A connection normally ends in two steps:
 * Close queues a last packet, then Finish drops the session and tells the zone. Stop and the
 * signal handler both lead to Shutdown, which finishes the remaining sessions and stops the loop.
 */
#include "server/GameServer.h"

#include <algorithm>
#include <array>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ip/udp.hpp>
#include <asio/post.hpp>
#include <asio/signal_set.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <thread>
#include <vector>

#include "engine/net/FrameDecoder.h"
#include "engine/net/PacketCodec.h"
#include "server/Zone.h"

namespace brannoch::server {

using asio::ip::tcp;
using asio::ip::udp;
using engine::net::DisconnectReason;
using engine::net::FrameDecoder;
using engine::net::Packet;
using engine::net::PacketCodec;
using engine::net::PacketType;

namespace {

std::chrono::steady_clock::duration Seconds(double s) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

constexpr double kCloseGraceSeconds = 2;  // a closing connection gets this long to flush its last words

}  // namespace

// State of one TCP connection. The `sessions` map and the pending handlers hold a shared_ptr to
// it, so its buffers stay valid until the last handler has run, even after Finish erased it from
// the map.
struct Session : std::enable_shared_from_this<Session> {
  Session(ConnId i, tcp::socket s, size_t maxFrame, double now, double burst)
      : id(i),
        socket(std::move(s)),
        decoder(maxFrame),
        connectedAt(now),
        lastSeen(now),
        tokens(burst),
        tokensAt(now) {}

  ConnId id;
  tcp::socket socket;
  FrameDecoder decoder;
  std::array<uint8_t, 4096> buffer{};
  // Framed packets in sending order; the front one is being written. push_back on a deque leaves
  // references to its elements valid, so adding packets does not disturb that write.
  std::deque<std::vector<uint8_t>> writes;
  size_t queuedBytes = 0;
  bool closing = false;  // the last packet is queued; nothing more is read or sent
  bool gone = false;
  double connectedAt;
  double lastSeen;
  double tokens;
  double tokensAt;
  double closeBy = 0;
  int strikes = 0;
};

struct GameServer::Impl : ZoneHost {
  explicit Impl(ServerOptions o)
      : options(std::move(o)),
        acceptor(io),
        udpSocket(io),
        housekeeping(io),
        acceptRetry(io),
        zone(options, *this),
        start(std::chrono::steady_clock::now()),
        udpOk(PacketCodec::Encode(Packet(PacketType::UdpOk))) {}

  ServerOptions options;
  asio::io_context io{1};
  tcp::acceptor acceptor;
  udp::socket udpSocket;
  asio::steady_timer housekeeping;
  asio::steady_timer acceptRetry;
  Zone zone;
  std::chrono::steady_clock::time_point start;
  std::map<ConnId, std::shared_ptr<Session>> sessions;
  ConnId nextConn = 1;
  std::array<uint8_t, 2048> udpBuffer{};
  udp::endpoint udpFrom;
  const std::vector<uint8_t> udpOk;
  std::thread thread;
  std::atomic<bool> stopping{false};

  // Atomic because stats() may read them from another thread while the I/O thread counts.
  std::atomic<uint64_t> accepted{0}, refusedConns{0}, cut{0}, refusedFrames{0}, peak{0}, datagrams{0},
      handshakes{0};

  double Now() const override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  void Log(const std::string& line) const {
    if (options.verbose) std::fprintf(stderr, "brannoch-server: %s\n", line.c_str());
  }

  std::shared_ptr<Session> Find(ConnId id) {
    const auto it = sessions.find(id);
    return it == sessions.end() ? nullptr : it->second;
  }

  // --- accepting ---
  void Accept() {
    acceptor.async_accept([this](const asio::error_code& ec, tcp::socket socket) {
      if (stopping) return;
      if (ec) {
        // Out of descriptors and the like: try again shortly instead of spinning.
        acceptRetry.expires_after(Seconds(0.1));
        acceptRetry.async_wait([this](const asio::error_code& e) {
          // Cancelling the timer also calls this handler, with an error, and must not start a new
          // accept.
          if (!e) Accept();
        });
        return;
      }
      if (sessions.size() >= options.maxConnections) {
        ++refusedConns;
        asio::error_code ignored;
        socket.close(ignored);
      } else {
        asio::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        const ConnId id = nextConn++;
        auto s = std::make_shared<Session>(id, std::move(socket), options.maxFrameBytes, Now(),
                                           2 * options.framesPerSecond);
        sessions.emplace(id, s);
        ++accepted;
        peak = std::max<uint64_t>(peak, sessions.size());
        Log("connection " + std::to_string(id));
        Read(s);
      }
      Accept();
    });
  }

  // --- reading ---
  void Read(const std::shared_ptr<Session>& s) {
    s->socket.async_read_some(asio::buffer(s->buffer), [this, s](const asio::error_code& ec, size_t n) {
      if (s->gone) return;
      if (ec) return Finish(s);
      if (s->closing) return Read(s);  // drain and ignore until the close goes through
      s->decoder.Feed(std::span<const uint8_t>(s->buffer.data(), n));
      std::vector<uint8_t> payload;
      // One read can hold several frames or just part of one, so frames are taken until the
      // decoder wants more. A strike or a handled packet may close the session halfway, and the
      // frames behind it are then ignored.
      while (!s->closing && !s->gone) {
        const auto r = s->decoder.Next(payload);
        if (r == FrameDecoder::Result::NeedMore) break;
        if (r == FrameDecoder::Result::Oversized) {
          Strike(s, "oversized frame");
          continue;
        }
        OnFrame(s, payload);
      }
      if (!s->gone) Read(s);
    });
  }

  void OnFrame(const std::shared_ptr<Session>& s, std::span<const uint8_t> payload) {
    const double now = Now();
    const double burst = 2 * options.framesPerSecond;
    // Token bucket: tokens grow with the time passed, up to the burst. At 40 frames a second the
    // cap is 80, and after a full spend half a second gives 20 frames back.
    s->tokens = std::min(burst, s->tokens + (now - s->tokensAt) * options.framesPerSecond);
    s->tokensAt = now;
    if (s->tokens < 1) return Strike(s, "over the frame rate");
    s->tokens -= 1;
    std::string why;
    const auto packet = PacketCodec::Decode(payload, &why);
    if (!packet) return Strike(s, why);
    if (packet->type == PacketType::Bye) return Close(s->id, DisconnectReason::Manual);
    // Set before the zone judges the packet, so a refused request still counts as activity, while
    // frames that fail to decode do not.
    s->lastSeen = now;
    if (!zone.Handle(s->id, *packet)) Strike(s, "refused request");
  }

  void Strike(const std::shared_ptr<Session>& s, const std::string& why) {
    ++refusedFrames;
    Log("connection " + std::to_string(s->id) + ": " + why);
    // Strikes are not reset by good frames: with a limit of 10 the tenth refusal closes the
    // connection, however long it has lived.
    if (++s->strikes >= options.maxStrikes) {
      ++cut;
      Close(s->id, DisconnectReason::Abuse);
    }
  }

  // --- writing ---
  void Send(ConnId conn, const Packet& packet) override {
    auto s = Find(conn);
    if (!s || s->closing) return;
    Queue(s, packet);
  }

  void Queue(const std::shared_ptr<Session>& s, const Packet& packet) {
    const auto payload = PacketCodec::Encode(packet);
    if (payload.size() > options.maxFrameBytes) return;
    s->writes.push_back(FrameDecoder::Encode(payload));
    s->queuedBytes += s->writes.back().size();
    if (s->queuedBytes > options.maxQueuedBytes) {
      // A peer that does not read: cut it, but not from inside the zone's call.
      ++cut;
      s->closing = true;
      // Finish calls zone.Leave, which erases users and rooms. Run at once, it would do so while
      // the zone may still be walking its rooms in Update or holding references to them, so it
      // waits for its own turn in the loop.
      asio::post(io, [this, s] { Finish(s); });
      return;
    }
    // A size of 1 means no write was in flight. Otherwise the running write's handler goes on to
    // the new packet; two writes at once could mix their bytes.
    if (s->writes.size() == 1) WriteNext(s);
  }

  void WriteNext(const std::shared_ptr<Session>& s) {
    asio::async_write(s->socket, asio::buffer(s->writes.front()),
                      [this, s](const asio::error_code& ec, size_t) {
                        if (s->gone) return;
                        if (ec) return Finish(s);
                        s->queuedBytes -= s->writes.front().size();
                        s->writes.pop_front();
                        if (!s->writes.empty()) return WriteNext(s);
                        // The sending side is shut only once the queue has drained; doing it in
                        // Close would cut off the packets still waiting.
                        if (s->closing) {
                          asio::error_code ignored;
                          s->socket.shutdown(tcp::socket::shutdown_send, ignored);
                        }
                      });
  }

  void Close(ConnId conn, DisconnectReason reason) override {
    auto s = Find(conn);
    if (!s || s->closing) return;
    Log("closing " + std::to_string(conn) + ": " + std::string(engine::net::ReasonName(reason)));
    Packet lost(PacketType::Lost);
    lost.message = std::string(engine::net::ReasonName(reason));
    Queue(s, lost);
    s->closing = true;
    s->closeBy = Now() + kCloseGraceSeconds;
    // After the shutdown the peer closes its end, our read fails, and Finish runs.
  }

  // The connection is gone for good; the zone hears of it exactly once.
  void Finish(const std::shared_ptr<Session>& s) {
    // Read errors, write errors and timeouts can all lead here, so `gone` lets just the first one
    // through. The caller must pass its own shared_ptr, not a reference to the one in `sessions`,
    // which the erase destroys. The erase comes before zone.Leave, so anything the zone sends this
    // connection from there finds no session.
    if (s->gone) return;
    s->gone = true;
    asio::error_code ignored;
    s->socket.close(ignored);
    sessions.erase(s->id);
    zone.Leave(s->id);
  }

  // --- UDP handshake ---
  void ReceiveUdp() {
    // One receive is pending at a time, so `udpBuffer` and `udpFrom` are not overwritten until the
    // datagram has been dealt with. async_send_to takes its own copy of the endpoint, but the
    // bytes of `udpOk` must outlive the send, which they do as a member.
    udpSocket.async_receive_from(
        asio::buffer(udpBuffer), udpFrom, [this](const asio::error_code& ec, size_t n) {
          if (stopping) return;
          if (!ec) ++datagrams;
          if (!ec && n <= options.maxFrameBytes) {
            const auto p = PacketCodec::Decode(std::span<const uint8_t>(udpBuffer.data(), n));
            // Only a datagram with a live user's token is answered, and the answer is no larger than
            // the question, so the port cannot be used to amplify traffic at someone else.
            if (p && p->type == PacketType::UdpHello && zone.CheckUdp(p->userId, p->token)) {
              ++handshakes;
              udpSocket.async_send_to(asio::buffer(udpOk), udpFrom, [](const asio::error_code&, size_t) {});
            }
          }
          ReceiveUdp();
        });
  }

  // --- timers ---
  void Housekeeping() {
    // Four passes per tick, within limits: a tick of 1 s gives 0.25, cut to 0.05, and a tick of
    // 0.1 s gives 0.025.
    const double period = std::clamp(options.tickSeconds / 4, 0.001, 0.05);
    housekeeping.expires_after(Seconds(period));
    housekeeping.async_wait([this](const asio::error_code& ec) {
      if (ec || stopping) return;
      zone.Update();
      const double now = Now();
      // Finish erases from `sessions`, which would break the loop over it, so overdue sessions are
      // collected first. Close only queues and marks, so it may run inside the loop.
      std::vector<std::shared_ptr<Session>> late;
      for (auto& [id, s] : sessions) {
        if (s->closing) {
          if (now > s->closeBy) late.push_back(s);
        } else if (now - s->lastSeen > options.idleSeconds ||
                   (!zone.IsLoggedIn(id) && now - s->connectedAt > options.loginSeconds)) {
          Close(id, DisconnectReason::Idle);
        }
      }
      for (auto& s : late) Finish(s);
      Housekeeping();
    });
  }

  // Runs on the I/O thread, reached through Stop's post or the signal handler. `stopping` makes
  // the accept, UDP and timer handlers return instead of arming themselves again.
  void Shutdown() {
    stopping = true;
    asio::error_code ignored;
    acceptor.close(ignored);
    udpSocket.close(ignored);
    housekeeping.cancel();
    acceptRetry.cancel();
    Packet lost(PacketType::Lost);
    lost.message = std::string(engine::net::ReasonName(DisconnectReason::Shutdown));
    const auto lastWords = FrameDecoder::Encode(PacketCodec::Encode(lost));
    std::vector<std::shared_ptr<Session>> all;
    for (auto& [id, s] : sessions) all.push_back(s);
    for (auto& s : all) {
      // One try without blocking, and only between frames; a client that misses it sees a plain close.
      if (!s->closing && s->writes.empty()) {
        asio::error_code ignored;
        s->socket.non_blocking(true, ignored);
        s->socket.write_some(asio::buffer(lastWords), ignored);
      }
      Finish(s);
    }
    io.stop();
  }
};

GameServer::GameServer(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// Stop returns early when a signal or an earlier call has already set `stopping`, so the join is
// repeated here; destroying a joinable std::thread would end the process.
GameServer::~GameServer() {
  Stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

bool GameServer::Open(std::string& error) {
  Impl& m = *impl_;
  asio::error_code ec;
  const auto address = asio::ip::make_address(m.options.address, ec);
  if (ec) {
    error = "bad listen address '" + m.options.address + "'";
    return false;
  }
  const tcp::endpoint tcpAt(address, m.options.tcpPort);
  // Each step runs only while `ec` is clear, so the message tells of the first failure.
  // reuse_address has to be set before the bind it is meant for.
  m.acceptor.open(tcpAt.protocol(), ec);
  if (!ec) m.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) m.acceptor.bind(tcpAt, ec);
  if (!ec) m.acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    error = "cannot listen on " + m.options.address + ":" + std::to_string(m.options.tcpPort) +
            " (TCP): " + ec.message();
    return false;
  }
  const udp::endpoint udpAt(address, m.options.udpPort);
  m.udpSocket.open(udpAt.protocol(), ec);
  if (!ec) m.udpSocket.bind(udpAt, ec);
  // Handshakes arrive in bursts when many players look for a match at once; a small buffer drops
  // them and each drop costs that client a retry interval. The kernel caps the size (best effort).
  if (!ec) {
    asio::error_code ignored;
    m.udpSocket.set_option(asio::socket_base::receive_buffer_size(1 << 20), ignored);
  }
  if (ec) {
    error = "cannot listen on " + m.options.address + ":" + std::to_string(m.options.udpPort) +
            " (UDP): " + ec.message();
    return false;
  }
  m.Accept();
  m.ReceiveUdp();
  m.Housekeeping();
  return true;
}

uint16_t GameServer::tcpPort() const {
  asio::error_code ec;
  const auto at = impl_->acceptor.local_endpoint(ec);
  return ec ? 0 : at.port();
}

uint16_t GameServer::udpPort() const {
  asio::error_code ec;
  const auto at = impl_->udpSocket.local_endpoint(ec);
  return ec ? 0 : at.port();
}

void GameServer::Run() {
  asio::signal_set signals(impl_->io, SIGINT, SIGTERM);
  signals.async_wait([this](const asio::error_code& ec, int) {
    if (!ec) impl_->Shutdown();
  });
  impl_->io.run();
}

// Open must have succeeded first: with no pending work io.run returns at once and the thread ends.
void GameServer::Start() {
  impl_->thread = std::thread([this] { impl_->io.run(); });
}

void GameServer::Stop() {
  // The exchange lets a single caller post Shutdown, which then runs on the thread that owns the
  // sessions. That thread must not join itself, and under Run there is nothing to join, so Stop
  // may return before the shutdown has happened.
  if (impl_->stopping.exchange(true)) return;
  asio::post(impl_->io, [m = impl_.get()] { m->Shutdown(); });
  if (impl_->thread.joinable() && impl_->thread.get_id() != std::this_thread::get_id()) impl_->thread.join();
}

ServerStats GameServer::stats() const {
  ServerStats s;
  // Each counter is read on its own, so the figures may be a few events apart.
  s.connectionsAccepted = impl_->accepted;
  s.connectionsRefused = impl_->refusedConns;
  s.connectionsCut = impl_->cut;
  s.framesRefused = impl_->refusedFrames;
  s.peakConnections = impl_->peak;
  s.datagrams = impl_->datagrams;
  s.udpHandshakes = impl_->handshakes;
  return s;
}

}  // namespace brannoch::server
