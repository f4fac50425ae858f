/*
 * Pins down the packet format from both sides: what Encode writes must decode to an equal packet,
 * and malformed or unexpected MessagePack must give an empty optional plus a reason. Valid packets
 * go through the codec both ways, while bad ones are built as raw bytes or through the json
 * library, bypassing Encode. The text helpers are checked last, for strict UTF-8 validity and for
 * cleaning with a length limit.
 */
#include "engine/net/PacketCodec.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/net/Utf8.h"

namespace engine::net {
namespace {

using json = nlohmann::json;

// Serialises any json value, so tests can produce messages that a Packet has no way to express,
// such as an array at the top level.
std::vector<uint8_t> Msg(const json& j) {
  return json::to_msgpack(j);
}

Packet Ext(std::string cmd, NetObject params, int32_t room) {
  Packet p(PacketType::Extension);
  p.cmd = std::move(cmd);
  p.params = std::move(params);
  p.roomId = room;
  return p;
}

TEST(PacketCodecTest, EveryPacketTypeSurvivesARoundTrip) {
  NetObject place;
  place.PutInt("QUAD_ID", 3);
  place.PutInt("ARMY_ID", 1004);
  place.PutInt("COLUMN", 0);
  // The smallest 32-bit int, written as a subtraction because 2147483648 does not fit an int and
  // its negation would have a wider type.
  place.PutInt("NEG", -2147483647 - 1);
  place.PutUtfString("NAME", "Spieler 玩家");
  std::vector<Packet> packets;
  Packet login(PacketType::Login);
  login.zone = "Pellox";
  packets.push_back(login);
  Packet join(PacketType::JoinRoom);
  join.roomName = "Room-7";
  packets.push_back(join);
  packets.push_back(Ext("CLIENT.ADD_ARMY", place, 7));
  packets.push_back(Ext("CLIENT.VALIDATE", {}, -1));
  packets.push_back(Packet(PacketType::Ping));
  packets.push_back(Packet(PacketType::Bye));
  Packet hello(PacketType::UdpHello);
  hello.userId = 12;
  hello.token = "abc";
  packets.push_back(hello);
  Packet ok(PacketType::LoginOk);
  ok.userId = 12;
  ok.userName = "Guest#12";
  ok.token = "abc";
  packets.push_back(ok);
  Packet err(PacketType::LoginError);
  err.message = "Zone not found";
  packets.push_back(err);
  Packet joined(PacketType::JoinOk);
  joined.roomId = 7;
  joined.roomName = "Room-7";
  joined.roomCapacity = 2;
  packets.push_back(joined);
  Packet lost(PacketType::Lost);
  lost.message = "kick";
  packets.push_back(lost);
  packets.push_back(Packet(PacketType::UdpOk));
  for (const Packet& p : packets) {
    const auto back = PacketCodec::Decode(PacketCodec::Encode(p));
    ASSERT_TRUE(back.has_value()) << static_cast<int>(p.type);
    EXPECT_EQ(*back, p) << static_cast<int>(p.type);
  }
}

// Both entries would print as 5, so the type has to travel with the value: MessagePack writes the
// int as one byte, 05, and the string as A1 35.
TEST(PacketCodecTest, TypedEntriesKeepTheirType) {
  NetObject o;
  o.PutInt("N", 5);
  o.PutUtfString("S", "5");
  const auto back = PacketCodec::Decode(PacketCodec::Encode(Ext("X", o, -1)));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->params.IsInt("N"));
  EXPECT_TRUE(back->params.IsUtfString("S"));
  EXPECT_EQ(back->params.GetInt("S"), 0);  // the wrong type reads as nothing, not as a conversion
}

struct Refused {
  const char* name;
  std::vector<uint8_t> bytes;
};

std::vector<Refused> RefusedPayloads() {
  // The helpers copy this base and alter one field or one parameter, so each case they build
  // differs from it in a single place.
  const json ext = {{"op", "ext"}, {"cmd", "C"}, {"params", json::object()}};
  auto with = [&](const char* key, json value) {
    json j = ext;
    j[key] = std::move(value);
    return Msg(j);
  };
  auto param = [&](json value) {
    json j = ext;
    j["params"]["K"] = std::move(value);
    return Msg(j);
  };
  // Object keys are serialised in sorted order, so params comes last and its empty map is the
  // single byte 0x80. Dropping it leaves the key without a value.
  auto truncated = Msg(ext);
  truncated.pop_back();
  // 0xC0 is a complete nil value, so what follows the packet is well formed in itself and must be
  // refused for being there at all.
  auto trailing = Msg(ext);
  trailing.push_back(0xC0);
  json many = ext;
  // Short keys and small ints keep each entry acceptable in itself, leaving the count of 65 as the
  // reason to refuse.
  for (int i = 0; i < 65; ++i) {
    std::string key = "k";
    key += std::to_string(i);
    many["params"][key] = i;
  }
  // The numeric and string cases sit one step past the limit: 2147483648 is one above the largest
  // 32-bit int, -2147483649 one below the smallest. A repeated key is spelled out in bytes because
  // a json object holds one value per key. The absurd lengths are followed by one byte at most, so
  // an announced size must not be taken as a size to allocate.
  return {
      {"empty", {}},
      {"not a map", Msg(json::array({1, 2}))},
      {"a bare string", Msg("ext")},
      {"no op", Msg({{"cmd", "C"}})},
      {"unknown op", Msg({{"op", "shell"}})},
      {"op not a string", Msg({{"op", 3}})},
      {"missing field", Msg({{"op", "ext"}, {"cmd", "C"}})},
      {"string where an int belongs", with("room", "7")},
      {"negative room id", with("room", -7)},
      {"int where a string belongs", with("cmd", 5)},
      {"unexpected field", with("extra", 1)},
      {"float entry", param(1.5)},
      {"boolean entry", param(true)},
      {"nil entry", param(nullptr)},
      {"array entry", param(json::array({1}))},
      {"nested object entry", param(json::object({{"a", 1}}))},
      {"int above 32 bits", param(2147483648u)},
      {"int below 32 bits", param(-2147483649ll)},
      {"string too long", param(std::string(PacketCodec::kMaxStringBytes + 1, 'a'))},
      {"too many entries", Msg(many)},
      {"truncated", truncated},
      {"trailing bytes", trailing},
      // {"op": "ping", "op": "ping"}
      {"duplicate key",
       {0x82, 0xA2, 'o', 'p', 0xA4, 'p', 'i', 'n', 'g', 0xA2, 'o', 'p', 0xA4, 'p', 'i', 'n', 'g'}},
      // {"op": "login_error", "message": "\xC3\x28"}
      {"invalid UTF-8", {0x82, 0xA2, 'o',  'p', 0xAB, 'l', 'o', 'g', 'i', 'n', '_',  'e',  'r', 'r',
                         'o',  'r',  0xA7, 'm', 'e',  's', 's', 'a', 'g', 'e', 0xA2, 0xC3, 0x28}},
      // a map announcing four billion entries
      {"absurd map length", {0xDF, 0xFF, 0xFF, 0xFF, 0xFF}},
      // a string announcing four gigabytes
      {"absurd string length", {0x81, 0xA2, 'o', 'p', 0xDB, 0xFF, 0xFF, 0xFF, 0xFF, 'x'}},
  };
}

TEST(PacketCodecTest, RefusesAnythingButOneWellFormedPacket) {
  for (const auto& c : RefusedPayloads()) {
    std::string why;
    EXPECT_FALSE(PacketCodec::Decode(c.bytes, &why).has_value()) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
  }
}

TEST(PacketCodecTest, DeepNestingIsRefusedWithoutRecursingIntoIt) {
  std::vector<uint8_t> deep = {0x81, 0xA1, 'k'};
  // 0x91 opens an array of one element, so each byte adds a level. A parser that calls itself per
  // level could exhaust the stack here.
  deep.insert(deep.end(), 100000, 0x91);  // arrays inside arrays
  deep.push_back(0x01);
  EXPECT_FALSE(PacketCodec::Decode(deep));
  std::vector<uint8_t> maps;
  for (int i = 0; i < 50000; ++i) maps.insert(maps.end(), {0x81, 0xA1, 'k'});
  maps.push_back(0x01);
  EXPECT_FALSE(PacketCodec::Decode(maps));
}

TEST(Utf8Test, ValidityAndCleaning) {
  EXPECT_TRUE(Utf8::IsValid("Player 玩家 🙂"));
  // In order: an overlong slash, the surrogate U+D800, U+110000 just past the last code point, a
  // three-byte character cut after two, a lone continuation byte, and a byte UTF-8 does not use.
  for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE4\xB8", "\x80", "\xFF"})
    EXPECT_FALSE(Utf8::IsValid(bad)) << bad;
  EXPECT_EQ(Utf8::Clean("a\tb\nc\x7F", 10), "abc");
  // The limit counts characters, not bytes: three of the four are kept, which is nine bytes.
  EXPECT_EQ(Utf8::Clean("玩家玩家", 3), "玩家玩");
  EXPECT_EQ(Utf8::Clean("x\xFFy", 10), "xy");
}

}  // namespace
}  // namespace engine::net
