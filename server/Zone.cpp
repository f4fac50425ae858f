/*
 * Keeps the logged-in users and the match rooms and applies the clients' packets to them. A client
 * logs in, asks for validation, which reserves a place in a room, joins that room and announces
 * itself; once both members have done so a countdown starts and army placements are relayed
 * between them. Handle is the entry for packets, and its false result makes the server count a
 * strike against the sender. Update expires reservations and runs the countdown, and Leave must be
 * called when a connection ends. Users and rooms refer to each other by id, with -1 for none.
 */
#include "server/Zone.h"

#include <algorithm>

#include "engine/net/Utf8.h"
#include "server/ClientVersion.h"

namespace brannoch::server {

using engine::net::DisconnectReason;
using engine::net::NetObject;
using engine::net::Packet;
using engine::net::PacketType;

namespace {

constexpr int kRoomCapacity = 2;
constexpr size_t kMaxNameCodePoints = 32;

// Error codes of "SERVER.ALLOW.CONNECTION".
constexpr int32_t kAllowed = -1;
constexpr int32_t kMaintenance = 0;
constexpr int32_t kUpdateRequired = 1;
constexpr int32_t kRefused = 2;

bool InRange(int32_t v, int32_t low, int32_t high) {
  return v >= low && v <= high;
}

// The four placement numbers, each present as an int and inside the board. Only these are relayed.
std::optional<NetObject> Placement(const NetObject& in) {
  const auto quad = in.TryGetInt("QUAD_ID");
  const auto army = in.TryGetInt("ARMY_ID");
  const auto column = in.TryGetInt("COLUMN");
  const auto row = in.TryGetInt("ROW");
  if (!quad || !army || !column || !row) return std::nullopt;
  const bool kind = InRange(*army, 1, 28) || InRange(*army, 1000, 1004);
  if (!kind || !InRange(*quad, 0, 3) || !InRange(*column, 0, 4) || !InRange(*row, 0, 4)) return std::nullopt;
  // A fresh object is built from the four checked values, so extra keys a client sends do not
  // reach the partner.
  NetObject out;
  out.PutInt("QUAD_ID", *quad);
  out.PutInt("ARMY_ID", *army);
  out.PutInt("COLUMN", *column);
  out.PutInt("ROW", *row);
  return out;
}

Packet Error(PacketType type, std::string message) {
  Packet p(type);
  p.message = std::move(message);
  return p;
}

}  // namespace

Zone::Zone(const ServerOptions& options, ZoneHost& host) : options_(options), host_(host) {}

bool Zone::Handle(ConnId conn, const Packet& p) {
  if (p.type == PacketType::Login) return Login(conn, p);
  auto it = users_.find(conn);
  if (it == users_.end()) return false;  // nothing but a login before login
  User& user = it->second;
  switch (p.type) {
    case PacketType::Ping:
      return true;
    case PacketType::JoinRoom:
      return Join(user, p.roomName);
    case PacketType::Extension: {
      // A negative room id marks a request to the zone itself, and CLIENT.VALIDATE is the one it
      // knows.
      if (p.roomId < 0) return p.cmd == "CLIENT.VALIDATE" && Validate(user, p.params);
      // Room requests act on the sender's own room only, whatever room id they name.
      Room* room = RoomOf(user.room);
      if (!room || room->id() != p.roomId) return false;
      return RoomCommand(user, *room, p.cmd, p.params);
    }
    default:
      return false;
  }
}

bool Zone::Login(ConnId conn, const Packet& p) {
  if (users_.count(conn)) {
    host_.Send(conn, Error(PacketType::LoginError, "Already logged in"));
    return false;
  }
  // Unlike a second login, a wrong zone name costs no strike: that client may try again until the
  // login time runs out.
  if (p.zone != options_.zone) {
    host_.Send(conn, Error(PacketType::LoginError, "Zone not found"));
    return true;
  }
  User user;
  user.conn = conn;
  user.id = nextUserId_++;
  user.name = engine::net::Utf8::Clean(p.userName, kMaxNameCodePoints);
  if (user.name.empty()) user.name = "Guest#" + std::to_string(user.id);
  user.token = NewToken();
  Packet ok(PacketType::LoginOk);
  ok.userId = user.id;
  ok.userName = user.name;
  ok.token = user.token;
  // `userConns_` and `users_` gain and lose a user together, here and in Leave, and CheckUdp
  // relies on it. `user` is moved from on the next line, so `ok` takes its values before.
  userConns_[user.id] = conn;
  users_.emplace(conn, std::move(user));
  host_.Send(conn, ok);
  return true;
}

bool Zone::Validate(User& user, const NetObject& params) {
  const auto store = params.TryGetUtfString("STORE");
  const auto version = params.TryGetUtfString("VERSION");
  const auto parsed = version ? ClientVersion::Parse(*version) : std::nullopt;
  const auto minimum = ClientVersion::Parse(options_.minimumVersion);
  int32_t code = kAllowed;
  // The first matching case wins: during maintenance every client gets 0, and a client with an
  // unknown store gets 2 even if its version is too old as well. A client turned away here is
  // still answered and costs no strike.
  if (options_.maintenance)
    code = kMaintenance;
  else if (!store ||
           std::find(options_.stores.begin(), options_.stores.end(), *store) == options_.stores.end())
    code = kRefused;
  else if (!parsed)
    code = kRefused;
  else if (minimum && *parsed < *minimum)
    code = kUpdateRequired;
  NetObject answer;
  answer.PutInt("ERROR.CODE", code);
  if (code == kAllowed) {
    // A client already in a room gets that room's name again, so validating twice does not take a
    // second place.
    const Room* joined = RoomOf(user.room);
    answer.PutUtfString("ROOM", joined ? joined->name() : Reserve(user).name());
  }
  Send(user.conn, "SERVER.ALLOW.CONNECTION", std::move(answer));
  return true;
}

Room& Zone::Reserve(User& user) {
  const double expires = host_.Now() + options_.reservationSeconds;
  // A repeated request renews the place already held instead of taking another.
  if (Room* held = RoomOf(user.reserved)) {
    held->reservations[user.conn] = expires;
    return *held;
  }
  // The first matchmade room that somebody is in or on the way to is taken, which brings waiting
  // players together; a new one is opened when none has a free place.
  Room* pick = nullptr;
  for (auto& [id, room] : rooms_) {
    if (room.matchmade() && !room.empty() && room.CanAdmit(user.conn)) {
      pick = &room;
      break;
    }
  }
  if (!pick) {
    const int32_t id = nextRoomId_++;
    const std::string name = "Room-" + std::to_string(id);
    pick = &rooms_.emplace(id, Room(id, name, kRoomCapacity, true)).first->second;
    roomIds_[name] = id;
  }
  pick->reservations[user.conn] = expires;
  user.reserved = pick->id();
  return *pick;
}

void Zone::Release(User& user) {
  const int32_t held = user.reserved;
  user.reserved = -1;
  if (Room* room = RoomOf(held)) {
    room->reservations.erase(user.conn);
    CloseIfEmpty(held);
  }
}

bool Zone::Join(User& user, const std::string& roomName) {
  if (user.room >= 0) {
    host_.Send(user.conn, Error(PacketType::JoinError, "Already in a room"));
    return true;
  }
  auto found = roomIds_.find(roomName);
  // The test room is made on the first join and closed like the others when empty; `false` for
  // matchmade keeps Reserve from offering it.
  if (found == roomIds_.end() && roomName == options_.testRoom) {
    const int32_t id = nextRoomId_++;
    rooms_.emplace(id, Room(id, roomName, kRoomCapacity, false));
    found = roomIds_.emplace(roomName, id).first;
  }
  Room* room = found == roomIds_.end() ? nullptr : RoomOf(found->second);
  if (!room) {
    host_.Send(user.conn, Error(PacketType::JoinError, "Room not found"));
    return true;
  }
  if (!room->CanAdmit(user.conn)) {
    host_.Send(user.conn, Error(PacketType::JoinError, "Room is full"));
    CloseIfEmpty(room->id());
    return true;
  }
  room->reservations.erase(user.conn);
  Room::Member m;
  m.conn = user.conn;
  m.userId = user.id;
  room->members.push_back(m);
  user.room = room->id();
  // A place held in a different room is given back, which may close that room. If it was this
  // room, the reservation is already erased and only the id has to be cleared.
  if (user.reserved != room->id()) Release(user);
  user.reserved = -1;
  Packet ok(PacketType::JoinOk);
  ok.roomId = room->id();
  ok.roomName = room->name();
  ok.roomCapacity = room->capacity();
  host_.Send(user.conn, ok);
  return true;
}

bool Zone::RoomCommand(User& user, Room& room, const std::string& cmd, const NetObject& params) {
  Room::Member* me = room.Find(user.conn);
  if (!me) return false;
  if (cmd == "CLIENT.JOINED") {
    if (room.paired || me->announced) return true;  // a repeat changes nothing
    std::string name = engine::net::Utf8::Clean(params.GetUtfString("NAME"), kMaxNameCodePoints);
    me->name = name.empty() ? "Player" : std::move(name);
    me->announced = true;
    Announce(room);
    return true;
  }
  const bool placing = cmd == "CLIENT.ADD_ARMY" || cmd == "CLIENT.REMOVE_ARMY";
  if (placing) {
    auto placement = Placement(params);
    if (!placement) return false;
    // Once ready (or out of time) a player's army is fixed; late changes are dropped, not relayed.
    if (room.paired && !room.started && !me->ready)
      SendToOther(room, user.conn, cmd == "CLIENT.ADD_ARMY" ? "SERVER.ADD_ARMY" : "SERVER.REMOVE_ARMY",
                  std::move(*placement));
    return true;
  }
  if (cmd == "CLIENT.CLEAR_ARMY") {
    if (room.paired && !room.started && !me->ready) SendToOther(room, user.conn, "SERVER.CLEAR_ARMY", {});
    return true;
  }
  if (cmd == "CLIENT.READY") {
    if (!room.paired || me->ready) return true;
    me->ready = true;
    SendToOther(room, user.conn, "SERVER.READY", {});
    // With both ready the match starts at once and the rest of the countdown is not sent, as
    // Update ticks only rooms that have not started.
    if (std::all_of(room.members.begin(), room.members.end(), [](const Room::Member& m) { return m.ready; }))
      room.started = true;
    return true;
  }
  return false;
}

void Zone::Announce(Room& room) {
  // With one member announced in a room for two nothing happens yet; the second announcement pairs
  // them.
  if (room.members.size() < static_cast<size_t>(room.capacity())) return;
  if (!std::all_of(room.members.begin(), room.members.end(),
                   [](const Room::Member& m) { return m.announced; }))
    return;
  room.paired = true;
  room.remaining = options_.countdownSeconds;
  room.nextTickAt = host_.Now() + options_.tickSeconds;
  for (const Room::Member& receiver : room.members) {
    for (const Room::Member& other : room.members) {
      if (other.conn == receiver.conn) continue;
      // Each receiver gets its own name as NAME and the partner's as ENEMY_NAME, with the
      // partner's user id as PLAYER.ID.
      NetObject o;
      o.PutInt("PLAYER.ID", other.userId);
      o.PutUtfString("NAME", receiver.name);
      o.PutUtfString("ENEMY_NAME", other.name);
      Send(receiver.conn, "SERVER.USER.JOINED", std::move(o));
    }
  }
}

void Zone::Update() {
  const double now = host_.Now();
  std::vector<int32_t> emptied;
  for (auto& [id, room] : rooms_) {
    for (auto it = room.reservations.begin(); it != room.reservations.end();) {
      if (it->second > now) {
        ++it;
        continue;
      }
      // The user must forget the place as well, or Reserve would renew it later without asking
      // whether the room still has one free.
      if (auto u = users_.find(it->first); u != users_.end() && u->second.reserved == id)
        u->second.reserved = -1;
      it = room.reservations.erase(it);
    }
    // Rooms are closed after the loop, since erasing the current one here would break the
    // iteration.
    if (room.empty()) emptied.push_back(id);
    // Catch up whole seconds one by one so no value of the countdown is skipped after a stall.
    while (room.paired && !room.started && room.remaining > 0 && now >= room.nextTickAt) {
      // With a tick of 1 s, a tick due at 11.0 and now at 13.2, three values go out and the next
      // is due at 14.0. Adding to `nextTickAt` rather than to `now` keeps delays from piling up.
      --room.remaining;
      room.nextTickAt += options_.tickSeconds;
      for (const Room::Member& m : room.members) {
        NetObject o;
        o.PutInt("TIME", room.remaining);
        Send(m.conn, "SERVER.TIME", std::move(o));
      }
      // At 0 both clients force themselves ready: from here the armies are fixed.
      if (room.remaining == 0) room.started = true;
    }
  }
  for (int32_t id : emptied) CloseIfEmpty(id);
}

void Zone::Leave(ConnId conn) {
  auto it = users_.find(conn);
  if (it == users_.end()) return;
  User& user = it->second;
  Release(user);
  if (Room* room = RoomOf(user.room)) {
    room->Remove(conn);
    // Leaving during the setup ends the match for the partner too: the server kicks them.
    if (room->paired && !room->started) {
      // Members are taken out and their `room` cleared before Close, so when a kicked client's own
      // Leave comes later it finds no room to act on.
      while (!room->members.empty()) {
        const ConnId other = room->members.back().conn;
        room->members.pop_back();
        if (auto o = users_.find(other); o != users_.end()) o->second.room = -1;
        host_.Close(other, DisconnectReason::Kick);
      }
    }
    CloseIfEmpty(room->id());
  }
  userConns_.erase(user.id);
  users_.erase(it);
}

bool Zone::CheckUdp(int32_t userId, std::string_view token) const {
  const auto c = userConns_.find(userId);
  if (c == userConns_.end()) return false;
  const std::string& expected = users_.at(c->second).token;
  if (expected.size() != token.size()) return false;
  unsigned diff = 0;  // compare in constant time
  for (size_t i = 0; i < token.size(); ++i) diff |= static_cast<unsigned char>(expected[i] ^ token[i]);
  return diff == 0;
}

const Room* Zone::FindRoom(std::string_view name) const {
  const auto it = roomIds_.find(name);
  if (it == roomIds_.end()) return nullptr;
  const auto r = rooms_.find(it->second);
  return r == rooms_.end() ? nullptr : &r->second;
}

void Zone::Send(ConnId conn, const std::string& cmd, NetObject params) {
  Packet p(PacketType::Extension);
  p.cmd = cmd;
  p.params = std::move(params);
  host_.Send(conn, p);
}

void Zone::SendToOther(Room& room, ConnId from, const std::string& cmd, NetObject params) {
  if (Room::Member* other = room.Other(from)) Send(other->conn, cmd, std::move(params));
}

void Zone::CloseIfEmpty(int32_t roomId) {
  auto it = rooms_.find(roomId);
  if (it == rooms_.end() || !it->second.empty()) return;
  // The name is erased first, while the room that holds it still exists.
  roomIds_.erase(it->second.name());
  rooms_.erase(it);
}

Room* Zone::RoomOf(int32_t id) {
  const auto it = rooms_.find(id);
  return it == rooms_.end() ? nullptr : &it->second;
}

std::string Zone::NewToken() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (int word = 0; word < 4; ++word) {
    uint32_t bits = tokens_();
    // Each word gives 8 hex digits, lowest four bits first, so 0x12345678 becomes "87654321" and
    // the token is 32 characters long.
    for (int i = 0; i < 8; ++i, bits >>= 4) out.push_back(kHex[bits & 0xF]);
  }
  return out;
}

}  // namespace brannoch::server
