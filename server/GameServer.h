#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "server/ServerOptions.h"

namespace brannoch::server {

struct ServerStats {
  uint64_t connectionsAccepted = 0;
  uint64_t connectionsRefused = 0;  // over the connection limit
  uint64_t connectionsCut = 0;      // for refused frames, flooding or a stuck output queue
  uint64_t framesRefused = 0;       // malformed, oversized, over the rate, or refused by the zone
  uint64_t peakConnections = 0;
  uint64_t datagrams = 0;      // received on the UDP port
  uint64_t udpHandshakes = 0;  // answered
};

// The game server: TCP for the protocol, UDP for the channel handshake, one I/O thread running the
// zone. All sockets live in this class's source file.
class GameServer {
 public:
  explicit GameServer(ServerOptions options);
  ~GameServer();  // stops and joins a background thread
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  // Binds both sockets. False with a message naming the address and port.
  bool Open(std::string& error);
  uint16_t tcpPort() const;  // the bound ports, useful when 0 was asked for
  uint16_t udpPort() const;

  // Serves on the calling thread until Stop(), SIGINT or SIGTERM.
  void Run();
  // Serves on a background thread (tests, benchmarks).
  void Start();
  // From any thread; connections are closed with the shutdown reason.
  void Stop();

  ServerStats stats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace brannoch::server
