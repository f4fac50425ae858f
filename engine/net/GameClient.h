#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/net/NetEvent.h"
#include "engine/net/NetObject.h"

namespace engine::net {

class NetIoThread;

struct ClientOptions {
  size_t maxFrameBytes = 4096;  // frames from the server above this are dropped
  double connectTimeoutSeconds = 5;
  double udpRetrySeconds = 1;  // the UDP handshake is resent this often
  int udpAttempts = 3;
  double keepaliveSeconds = 15;  // a ping while nothing else is sent, well inside the server's idle limit
};

// The game-server client. Network I/O runs on a background thread; every event waits in a queue
// until the owner calls Pump(), which delivers them on the calling thread in arrival order. Requests
// may be made at any time; those that need a connection are dropped without one.
class GameClient {
 public:
  using Handler = std::function<void(const NetEvent&)>;
  using HandlerId = uint64_t;

  explicit GameClient(ClientOptions options = {}, std::shared_ptr<NetIoThread> io = nullptr);
  ~GameClient();
  GameClient(const GameClient&) = delete;
  GameClient& operator=(const GameClient&) = delete;

  // --- requests ---
  void Connect(const std::string& host, uint16_t port);  // one attempt per client object
  void Login(const std::string& userName, const std::string& password, const std::string& zone);
  void JoinRoom(const std::string& roomName);
  void SendExtension(const std::string& cmd, const NetObject& params);  // zone level
  void SendExtension(const std::string& cmd, const NetObject& params, const NetRoom& room);
  void InitUdp(const std::string& host, uint16_t port);  // after login
  // Drops the connection; no event is delivered after this, not even ConnectionLost.
  void Disconnect();
  bool IsConnected() const;

  // --- events ---
  HandlerId AddHandler(NetEventType type, Handler handler);
  void RemoveHandler(HandlerId id);
  void RemoveAllHandlers();
  // Delivers the queued events; returns how many. Handlers may add, remove or disconnect.
  size_t Pump();

 private:
  struct Impl;
  std::shared_ptr<NetIoThread> io_;
  std::shared_ptr<Impl> impl_;
  std::map<HandlerId, std::pair<NetEventType, Handler>> handlers_;
  HandlerId nextHandler_ = 1;
};

}  // namespace engine::net
