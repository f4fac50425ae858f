#pragma once
#include <cstdint>
#include <string>

#include "engine/net/NetObject.h"

namespace engine::net {

// Every frame of the game-server protocol carries one packet (see docs/protocol.md for the wire form).
enum class PacketType : uint8_t {
  // client to server
  Login,      // zone, userName, password
  JoinRoom,   // roomName
  Extension,  // cmd, params, roomId (-1: zone level); also server to client (cmd, params)
  Ping,       // keeps an idle connection alive
  Bye,        // the client is leaving
  UdpHello,   // (datagram) userId, token
  // server to client
  LoginOk,     // userId, userName, token
  LoginError,  // message
  JoinOk,      // roomId, roomName, roomCapacity
  JoinError,   // message
  Lost,        // message: the reason the server is closing the connection
  UdpOk,       // (datagram)
};

// Fields a type does not use stay at their defaults and are not encoded.
struct Packet {
  Packet() = default;
  explicit Packet(PacketType t) : type(t) {}

  PacketType type = PacketType::Ping;
  std::string zone;
  std::string userName;
  std::string password;
  std::string token;
  std::string message;
  std::string roomName;
  std::string cmd;
  NetObject params;
  int32_t userId = -1;
  int32_t roomId = -1;
  int32_t roomCapacity = 0;

  bool operator==(const Packet&) const = default;
};

}  // namespace engine::net
