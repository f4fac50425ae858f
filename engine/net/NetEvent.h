#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/net/NetObject.h"

namespace engine::net {

enum class NetEventType : uint8_t {
  Connection,         // success, errorMessage
  ConnectionLost,     // reason
  Login,              // user
  LoginError,         // errorMessage
  RoomJoin,           // room
  RoomJoinError,      // errorMessage
  UdpInit,            // success, errorMessage
  ExtensionResponse,  // cmd, params
};

// Why a connection ended. Kick: the server removed this client (its room partner left before the match).
enum class DisconnectReason : uint8_t { Unknown, Manual, Idle, Kick, Abuse, Shutdown };

struct NetUser {
  int32_t id = -1;
  std::string name;
};

struct NetRoom {
  int32_t id = -1;
  std::string name;
  int32_t capacity = 0;
};

struct NetEvent {
  NetEventType type = NetEventType::Connection;
  bool success = false;
  std::string errorMessage;
  NetUser user;
  NetRoom room;
  std::string cmd;
  NetObject params;
  DisconnectReason reason = DisconnectReason::Unknown;
};

// The words the server sends in its "lost" packet.
inline std::string_view ReasonName(DisconnectReason r) {
  switch (r) {
    case DisconnectReason::Manual:
      return "manual";
    case DisconnectReason::Idle:
      return "idle";
    case DisconnectReason::Kick:
      return "kick";
    case DisconnectReason::Abuse:
      return "abuse";
    case DisconnectReason::Shutdown:
      return "shutdown";
    case DisconnectReason::Unknown:
      break;
  }
  return "unknown";
}

inline DisconnectReason ReasonFromName(std::string_view name) {
  for (auto r : {DisconnectReason::Manual, DisconnectReason::Idle, DisconnectReason::Kick,
                 DisconnectReason::Abuse, DisconnectReason::Shutdown})
    if (ReasonName(r) == name) return r;
  return DisconnectReason::Unknown;
}

}  // namespace engine::net
