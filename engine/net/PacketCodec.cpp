/*
 * Turns packets into MessagePack maps and back, with an "op" string naming the type. Decoding
 * takes three steps: Reader collects the parser's events into a map of scalars and a map of nested
 * objects, ReadFields moves what the type requires into a Packet through Fields, and a final count
 * refuses anything left over. Each step relies on the one before, so the op has to be read before
 * the other fields. Encoding builds a JSON object by type and serialises it.
 */
#include "engine/net/PacketCodec.h"

#include <array>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

#include "engine/net/Utf8.h"

namespace engine::net {
namespace {

using json = nlohmann::json;

constexpr size_t kMaxTopLevelKeys = 8;

struct OpName {
  PacketType type;
  std::string_view name;
};
// Read in both directions, by NameOf for encoding and by Decode for recognising an op. A new
// packet type needs a row here as well as a case in ReadFields and in Encode; without the row
// Decode refuses it as unknown.
constexpr std::array<OpName, 12> kOps = {{
    {PacketType::Login, "login"},
    {PacketType::JoinRoom, "join"},
    {PacketType::Extension, "ext"},
    {PacketType::Ping, "ping"},
    {PacketType::Bye, "bye"},
    {PacketType::UdpHello, "udp"},
    {PacketType::LoginOk, "login_ok"},
    {PacketType::LoginError, "login_error"},
    {PacketType::JoinOk, "join_ok"},
    {PacketType::JoinError, "join_error"},
    {PacketType::Lost, "lost"},
    {PacketType::UdpOk, "udp_ok"},
}};

std::string_view NameOf(PacketType type) {
  for (const auto& op : kOps)
    if (op.type == type) return op.name;
  return {};
}

json ToJson(const NetObject& object) {
  json out = json::object();
  for (const auto& [key, value] : object.entries()) {
    if (const int32_t* i = std::get_if<int32_t>(&value))
      out[key] = *i;
    else
      out[key] = std::get<std::string>(value);
  }
  return out;
}

// Builds the two-level map a packet is made of straight from the parser's events, so that a deep
// or huge payload is refused at its first offending byte rather than after building a tree.
class Reader {
 public:
  using Value = NetObject::Value;

  // Scalars of the outer map land in `top` and its inner maps in `nested`, so a name must be
  // looked for in both to know whether it is taken.
  std::map<std::string, Value, std::less<>> top;
  std::map<std::string, NetObject, std::less<>> nested;
  std::string error;

  // Returning false from any of these callbacks stops the parser, so an unsupported type ends
  // decoding right there.
  bool null() { return Fail("nil value"); }
  bool boolean(bool) { return Fail("boolean value"); }
  bool number_float(double, const std::string&) { return Fail("float value"); }
  bool binary(json::binary_t&) { return Fail("binary value"); }
  bool start_array(size_t) { return Fail("array value"); }
  bool end_array() { return Fail("array value"); }
  bool number_integer(json::number_integer_t v) {
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
      return Fail("int outside 32 bits");
    return Put(static_cast<int32_t>(v));
  }
  bool number_unsigned(json::number_unsigned_t v) {
    // The limit is cast to the unsigned type so both sides compare as unsigned: 2147483647 passes
    // and 2147483648 is refused before the narrowing cast could wrap it.
    if (v > static_cast<json::number_unsigned_t>(std::numeric_limits<int32_t>::max()))
      return Fail("int outside 32 bits");
    return Put(static_cast<int32_t>(v));
  }
  bool string(std::string& s) {
    // The limit counts bytes, not characters.
    if (s.size() > PacketCodec::kMaxStringBytes) return Fail("string too long");
    if (!Utf8::IsValid(s)) return Fail("string not UTF-8");
    return Put(std::move(s));
  }
  bool key(std::string& k) {
    if (k.size() > PacketCodec::kMaxKeyBytes || !Utf8::IsValid(k)) return Fail("bad key");
    // Duplicates have to be caught here because the stores disagree about them: emplace in `top`
    // would keep the first value, while PutInt and PutUtfString would keep the last.
    const bool seen = depth_ == 2 ? current_->ContainsKey(k) : (top.count(k) || nested.count(k));
    if (seen) return Fail("duplicate key");
    key_ = std::move(k);
    return true;
  }
  bool start_object(size_t n) {
    if (depth_ == 0) {
      // n is the count declared in the map's header, so an oversized map is refused before its
      // first entry is read.
      if (n > kMaxTopLevelKeys) return Fail("too many keys");
      depth_ = 1;
      return true;
    }
    if (depth_ == 1) {
      if (n > PacketCodec::kMaxEntries) return Fail("too many entries");
      // key_ still holds the outer key at this point and is overwritten by the inner ones. The
      // pointer stays good because std::map does not move its elements.
      current_ = &nested[key_];
      depth_ = 2;
      return true;
    }
    return Fail("nested too deep");
  }
  bool end_object() {
    // Goes from 2 back to 1 after an inner map, so further outer keys are accepted, and from 1 to
    // 0 at the end of the payload.
    --depth_;
    current_ = nullptr;
    return true;
  }
  bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) {
    return Fail("malformed MessagePack");
  }

 private:
  bool Fail(const char* why) {
    // Keeps the first reason, which is the one Decode reports.
    if (error.empty()) error = why;
    return false;
  }
  bool Put(Value v) {
    // Reached when the payload is a bare value, such as a lone integer, with no map opened around
    // it.
    if (depth_ == 0) return Fail("payload is not a map");
    if (depth_ == 1) {
      top.emplace(key_, std::move(v));
    } else if (const int32_t* i = std::get_if<int32_t>(&v)) {
      current_->PutInt(key_, *i);
    } else {
      current_->PutUtfString(key_, std::get<std::string>(std::move(v)));
    }
    return true;
  }

  int depth_ = 0;
  std::string key_;
  NetObject* current_ = nullptr;
};

// Checks the decoded map against the fields a packet type requires; nothing else may be present.
class Fields {
 public:
  explicit Fields(Reader& r) : r_(r) {}

  bool String(std::string_view key, std::string& out) {
    auto it = r_.top.find(key);
    if (it == r_.top.end() || !std::holds_alternative<std::string>(it->second)) return false;
    // The entry stays in the map with its text moved out, so each key may be read only once; a
    // second read would also count twice in used_ and upset AllUsed.
    out = std::get<std::string>(std::move(it->second));
    ++used_;
    return true;
  }
  bool Int(std::string_view key, int32_t& out) {
    auto it = r_.top.find(key);
    if (it == r_.top.end() || !std::holds_alternative<int32_t>(it->second)) return false;
    out = std::get<int32_t>(it->second);
    ++used_;
    return true;
  }
  bool Object(std::string_view key, NetObject& out) {
    auto it = r_.nested.find(key);
    if (it == r_.nested.end()) return false;
    out = std::move(it->second);
    ++used_;
    return true;
  }
  bool Has(std::string_view key) const { return r_.top.count(key) || r_.nested.count(key); }
  // Works because every successful read adds one. A ping carrying an extra "x" has two entries but
  // only "op" used, so 1 != 2 and it is refused.
  bool AllUsed() const { return used_ == r_.top.size() + r_.nested.size(); }

 private:
  Reader& r_;
  size_t used_ = 0;
};

bool ReadFields(PacketType type, Fields& f, Packet& p) {
  switch (type) {
    case PacketType::Login:
      return f.String("zone", p.zone) && f.String("user", p.userName) && f.String("pass", p.password);
    case PacketType::JoinRoom:
      return f.String("room", p.roomName);
    case PacketType::Extension:
      if (!f.String("cmd", p.cmd) || !f.Object("params", p.params)) return false;
      // Room ids are never negative; a negative one would read as a zone-level request.
      return !f.Has("room") || (f.Int("room", p.roomId) && p.roomId >= 0);
    case PacketType::UdpHello:
      return f.Int("id", p.userId) && f.String("token", p.token);
    case PacketType::LoginOk: {
      NetObject user;
      // AllUsed counts an inner map as a single entry, so extra keys inside it can only be caught
      // by checking its size here.
      if (!f.Object("user", user) || user.size() != 2 || !user.IsInt("id") || !user.IsUtfString("name"))
        return false;
      p.userId = user.GetInt("id");
      p.userName = user.GetUtfString("name");
      return f.String("token", p.token);
    }
    case PacketType::LoginError:
    case PacketType::JoinError:
      return f.String("message", p.message);
    case PacketType::JoinOk: {
      NetObject room;
      if (!f.Object("room", room) || room.size() != 3 || !room.IsInt("id") || !room.IsUtfString("name") ||
          !room.IsInt("capacity"))
        return false;
      p.roomId = room.GetInt("id");
      p.roomName = room.GetUtfString("name");
      p.roomCapacity = room.GetInt("capacity");
      return true;
    }
    case PacketType::Lost:
      return f.String("reason", p.message);
    case PacketType::Ping:
    case PacketType::Bye:
    case PacketType::UdpOk:
      return true;
  }
  // Reached only if type holds a value outside the enumerators.
  return false;
}

}  // namespace

std::vector<uint8_t> PacketCodec::Encode(const Packet& p) {
  json j = json::object();
  j["op"] = NameOf(p.type);
  switch (p.type) {
    case PacketType::Login:
      j["zone"] = p.zone;
      j["user"] = p.userName;
      j["pass"] = p.password;
      break;
    case PacketType::JoinRoom:
      j["room"] = p.roomName;
      break;
    case PacketType::Extension:
      j["cmd"] = p.cmd;
      j["params"] = ToJson(p.params);
      // A zone-level request is sent by leaving the key out; Decode then keeps the Packet default
      // of -1.
      if (p.roomId >= 0) j["room"] = p.roomId;
      break;
    case PacketType::UdpHello:
      j["id"] = p.userId;
      j["token"] = p.token;
      break;
    case PacketType::LoginOk:
      // The library reads a braced list of string-first pairs as an object, so this becomes a map
      // with two keys, not an array.
      j["user"] = {{"id", p.userId}, {"name", p.userName}};
      j["token"] = p.token;
      break;
    case PacketType::LoginError:
    case PacketType::JoinError:
      j["message"] = p.message;
      break;
    case PacketType::JoinOk:
      j["room"] = {{"id", p.roomId}, {"name", p.roomName}, {"capacity", p.roomCapacity}};
      break;
    case PacketType::Lost:
      j["reason"] = p.message;
      break;
    case PacketType::Ping:
    case PacketType::Bye:
    case PacketType::UdpOk:
      break;
  }
  return json::to_msgpack(j);
}

std::optional<Packet> PacketCodec::Decode(std::span<const uint8_t> payload, std::string* why) {
  Reader reader;
  const auto refuse = [&](std::string_view reason) -> std::optional<Packet> {
    if (why) *why = std::string(reason);
    return std::nullopt;
  };
  bool parsed = false;
  try {
    // The final true makes parsing strict: bytes left after the first complete value are an error,
    // so a payload holds exactly one packet.
    parsed = json::sax_parse(payload.begin(), payload.end(), &reader, json::input_format_t::msgpack, true);
  } catch (const std::exception&) {
    parsed = false;  // the reader does not throw; this only guards the library
  }
  if (!parsed) return refuse(reader.error.empty() ? "malformed MessagePack" : reader.error);

  std::string op;
  Fields fields(reader);
  // Also counts "op" as used, which AllUsed needs below.
  if (!fields.String("op", op)) return refuse("no op");
  Packet p;
  bool known = false;
  for (const auto& o : kOps) {
    if (o.name == op) {
      // Types of both directions are accepted, so the caller must decide which ones it handles.
      p.type = o.type;
      known = true;
    }
  }
  if (!known) return refuse("unknown op");
  if (!ReadFields(p.type, fields, p)) return refuse("missing or mistyped field");
  if (!fields.AllUsed()) return refuse("unexpected field");
  return p;
}

}  // namespace engine::net
