#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "engine/net/Packet.h"
#include "server/Room.h"
#include "server/ServerOptions.h"
#include "server/ZoneHost.h"

namespace brannoch::server {

// The zone's rules: guest login, client validation, matchmaking into rooms of two, the relay between
// the two players and the setup countdown. No sockets here; the server feeds it decoded packets.
// Every packet is treated as coming from a stranger: the sender is the connection, never a field.
class Zone {
 public:
  Zone(const ServerOptions& options, ZoneHost& host);

  // One packet from `conn`. False when it is refused (wrong state, unknown command, bad entries),
  // which the server counts against the connection.
  bool Handle(ConnId conn, const engine::net::Packet& packet);
  // The connection is gone. Safe to call for any connection, any number of times.
  void Leave(ConnId conn);
  // Countdowns and expired room places, by the host's clock.
  void Update();

  bool IsLoggedIn(ConnId conn) const { return users_.count(conn) != 0; }
  // The UDP handshake: the datagram must name a logged-in user and carry that user's token.
  bool CheckUdp(int32_t userId, std::string_view token) const;

  size_t userCount() const { return users_.size(); }
  size_t roomCount() const { return rooms_.size(); }
  const Room* FindRoom(std::string_view name) const;

 private:
  struct User {
    ConnId conn = 0;
    int32_t id = -1;
    std::string name;
    std::string token;
    int32_t room = -1;      // the room joined
    int32_t reserved = -1;  // the room offered by validation, not joined yet
  };

  bool Login(ConnId conn, const engine::net::Packet& p);
  bool Join(User& user, const std::string& roomName);
  bool Validate(User& user, const engine::net::NetObject& params);
  bool RoomCommand(User& user, Room& room, const std::string& cmd, const engine::net::NetObject& params);
  void Announce(Room& room);
  void Send(ConnId conn, const std::string& cmd, engine::net::NetObject params);
  void SendToOther(Room& room, ConnId from, const std::string& cmd, engine::net::NetObject params);
  Room& Reserve(User& user);
  void Release(User& user);
  void CloseIfEmpty(int32_t roomId);
  Room* RoomOf(int32_t id);
  std::string NewToken();

  const ServerOptions& options_;
  ZoneHost& host_;
  std::random_device tokens_;  // the OS source: a token must not be guessable from earlier ones
  std::map<ConnId, User> users_;
  std::map<int32_t, ConnId> userConns_;
  std::map<int32_t, Room> rooms_;  // by id: matchmaking walks them oldest first
  std::map<std::string, int32_t, std::less<>> roomIds_;
  int32_t nextUserId_ = 1;
  int32_t nextRoomId_ = 1;
};

}  // namespace brannoch::server
