// The real server on loopback with real clients, on free ports and a fast countdown clock.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "engine/net/GameClient.h"
#include "server/GameServer.h"
#include "tests/server/RawPeer.h"

namespace brannoch::server {
namespace {

using engine::net::ClientOptions;
using engine::net::DisconnectReason;
using engine::net::GameClient;
using engine::net::NetEvent;
using engine::net::NetEventType;
using engine::net::NetObject;
using engine::net::NetRoom;
using engine::net::Packet;
using engine::net::PacketType;

constexpr double kWait = 5;  // generous: CI machines are slow, and every wait ends as soon as it can

// A client as the game drives it: events arrive only through Pump and are recorded here.
struct Player {
  explicit Player(ClientOptions o = {}) : client(o) {
    // The handlers capture this, so a Player must stay where it was built. An event type missing
    // from this list is never recorded, and waiting for it would run into the timeout.
    for (auto t : {NetEventType::Connection, NetEventType::ConnectionLost, NetEventType::Login,
                   NetEventType::LoginError, NetEventType::RoomJoin, NetEventType::RoomJoinError,
                   NetEventType::UdpInit, NetEventType::ExtensionResponse})
      client.AddHandler(t, [this](const NetEvent& e) { events.push_back(e); });
  }

  // Events of `type` (and, for extension responses, of command `cmd`), in order.
  std::vector<NetEvent> Of(NetEventType type, const std::string& cmd = "") const {
    std::vector<NetEvent> out;
    for (const auto& e : events)
      if (e.type == type && (cmd.empty() || e.cmd == cmd)) out.push_back(e);
    return out;
  }
  std::vector<NetEvent> Ext(const std::string& cmd) const { return Of(NetEventType::ExtensionResponse, cmd); }

  GameClient client;
  std::vector<NetEvent> events;
  // Filled in by Join and needed by everything sent to the room; id below is set by
  // ConnectAndLogin and is -1 until then.
  NetRoom room;
  int32_t id = -1;
};

class ServerEndToEndTest : public ::testing::Test {
 protected:
  // Port 0 asks the system for a free port, which the tests read back from the server. With a tick
  // of 10 ms the countdown of 80 steps lasts about 0.8 s. The tweak runs last and can override
  // these values. The options belong to the fixture, so a change made for one server carries over
  // to the next one started in the same test.
  void StartServer(std::function<void(ServerOptions&)> tweak = {}) {
    options.tcpPort = 0;
    options.udpPort = 0;
    options.tickSeconds = 0.01;
    if (tweak) tweak(options);
    server = std::make_unique<GameServer>(options);
    std::string error;
    ASSERT_TRUE(server->Open(error)) << error;
    server->Start();
  }
  void SetUp() override { StartServer(); }

  // Pumps every player, as the game does once a frame, until `done` holds.
  bool PumpUntil(std::vector<Player*> players, const std::function<bool()>& done, double seconds = kWait) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      for (Player* p : players) p->client.Pump();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // The count covers all events recorded so far, not just new ones. Waiting for a repeated answer
  // therefore needs the old count plus one, as Validate does.
  bool Await(Player& p, NetEventType type, const std::string& cmd = "", size_t count = 1) {
    return PumpUntil({&p}, [&] { return p.Of(type, cmd).size() >= count; });
  }

  void ConnectAndLogin(Player& p) {
    // Each step waits for its event before the next request goes out. The id kept at the end is
    // the one the opponent later receives as "PLAYER.ID".
    p.client.Connect("127.0.0.1", server->tcpPort());
    ASSERT_TRUE(Await(p, NetEventType::Connection));
    ASSERT_TRUE(p.Of(NetEventType::Connection)[0].success);
    p.client.Login("", "", "Pellox");
    ASSERT_TRUE(Await(p, NetEventType::Login));
    p.id = p.Of(NetEventType::Login)[0].user.id;
  }
  // Can be called repeatedly on one player: it waits for one answer more than there were before
  // and returns the newest. It uses EXPECT because ASSERT needs a function returning void, and
  // hands back an empty object when no answer came.
  NetObject Validate(Player& p, const std::string& store = "google", const std::string& version = "1.0") {
    NetObject o;
    o.PutUtfString("STORE", store);
    o.PutUtfString("VERSION", version);
    const size_t before = p.Ext("SERVER.ALLOW.CONNECTION").size();
    p.client.SendExtension("CLIENT.VALIDATE", o);
    EXPECT_TRUE(Await(p, NetEventType::ExtensionResponse, "SERVER.ALLOW.CONNECTION", before + 1));
    const auto answers = p.Ext("SERVER.ALLOW.CONNECTION");
    return answers.size() > before ? answers.back().params : NetObject();
  }
  void Join(Player& p, const std::string& room) {
    p.client.JoinRoom(room);
    // Waiting for either outcome makes a refusal fail at once with the server's message instead of
    // after the full timeout. Element 0 of the errors is read only when no join was recorded, and
    // then the wait has ended on an error.
    ASSERT_TRUE(PumpUntil({&p}, [&] {
      return !p.Of(NetEventType::RoomJoin).empty() || !p.Of(NetEventType::RoomJoinError).empty();
    }));
    ASSERT_FALSE(p.Of(NetEventType::RoomJoin).empty()) << p.Of(NetEventType::RoomJoinError)[0].errorMessage;
    p.room = p.Of(NetEventType::RoomJoin)[0].room;
  }
  void Udp(Player& p) {
    p.client.InitUdp("127.0.0.1", server->udpPort());
    ASSERT_TRUE(Await(p, NetEventType::UdpInit));
    ASSERT_TRUE(p.Of(NetEventType::UdpInit)[0].success) << p.Of(NetEventType::UdpInit)[0].errorMessage;
  }
  // Needs the room from Join, because the name is announced to that room.
  void Announce(Player& p, const std::string& name) {
    NetObject o;
    o.PutUtfString("NAME", name);
    p.client.SendExtension("CLIENT.JOINED", o, p.room);
  }
  // Two players all the way to "SERVER.USER.JOINED".
  void Pair(Player& a, Player& b, bool udpFirst = true) {
    ConnectAndLogin(a);
    ConnectAndLogin(b);
    // The first validation is given a place in a room, and the second client must be offered the
    // same room. This relies on no other room waiting for a partner, which holds on a freshly
    // started server.
    const std::string room = Validate(a).GetUtfString("ROOM");
    ASSERT_EQ(Validate(b).GetUtfString("ROOM"), room);
    for (Player* p : {&a, &b}) {
      if (udpFirst) Udp(*p);
      Join(*p, room);
      if (!udpFirst) Udp(*p);
    }
    Announce(a, "Ann");
    Announce(b, "Bob");
    // Both players are pumped together, since each of them gets its own message and neither would
    // record it otherwise.
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] {
      return !a.Ext("SERVER.USER.JOINED").empty() && !b.Ext("SERVER.USER.JOINED").empty();
    }));
  }

  ServerOptions options;
  std::unique_ptr<GameServer> server;
};

// Builds the parameters both for sending and for the expected relay, so a single comparison covers
// all four numbers.
NetObject Placement(int quad, int army, int column, int row) {
  NetObject o;
  o.PutInt("QUAD_ID", quad);
  o.PutInt("ARMY_ID", army);
  o.PutInt("COLUMN", column);
  o.PutInt("ROW", row);
  return o;
}

// The parameter says whether UDP is set up before or after joining the room; the match must go the
// same way in both orders.
class WholeMatchTest : public ServerEndToEndTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WholeMatchTest, TwoPlayersFromConnectToTheEndOfTheCountdown) {
  Player a, b;
  Pair(a, b, /*udpFirst=*/GetParam());
  ASSERT_NE(a.id, b.id);
  EXPECT_EQ(a.room.id, b.room.id);
  EXPECT_EQ(a.room.capacity, 2);
  // The fields mix two points of view: "PLAYER.ID" is the opponent's id, while "NAME" is the
  // receiver's own name and "ENEMY_NAME" the opponent's.
  const auto ja = a.Ext("SERVER.USER.JOINED")[0].params, jb = b.Ext("SERVER.USER.JOINED")[0].params;
  EXPECT_EQ(ja.GetInt("PLAYER.ID"), b.id);
  EXPECT_EQ(ja.GetUtfString("NAME"), "Ann");
  EXPECT_EQ(ja.GetUtfString("ENEMY_NAME"), "Bob");
  EXPECT_EQ(jb.GetInt("PLAYER.ID"), a.id);
  EXPECT_EQ(jb.GetUtfString("NAME"), "Bob");
  EXPECT_EQ(jb.GetUtfString("ENEMY_NAME"), "Ann");

  // A sends READY last. Once B has seen it, the placement, removal and clearing sent before it
  // have been delivered too, and exact counts can be checked without a further wait.
  a.client.SendExtension("CLIENT.ADD_ARMY", Placement(2, 7, 1, 3), a.room);
  a.client.SendExtension("CLIENT.REMOVE_ARMY", Placement(2, 7, 1, 3), a.room);
  b.client.SendExtension("CLIENT.ADD_ARMY", Placement(0, 1000, 4, 0), b.room);
  a.client.SendExtension("CLIENT.CLEAR_ARMY", {}, a.room);
  a.client.SendExtension("CLIENT.READY", {}, a.room);
  ASSERT_TRUE(PumpUntil({&a, &b},
                        [&] { return !b.Ext("SERVER.READY").empty() && !a.Ext("SERVER.ADD_ARMY").empty(); }));
  ASSERT_EQ(b.Ext("SERVER.ADD_ARMY").size(), 1u);
  EXPECT_EQ(b.Ext("SERVER.ADD_ARMY")[0].params, Placement(2, 7, 1, 3));
  EXPECT_EQ(b.Ext("SERVER.REMOVE_ARMY").at(0).params, Placement(2, 7, 1, 3));
  EXPECT_EQ(a.Ext("SERVER.ADD_ARMY")[0].params, Placement(0, 1000, 4, 0));
  EXPECT_EQ(b.Ext("SERVER.CLEAR_ARMY").size(), 1u);
  EXPECT_TRUE(a.Ext("SERVER.CLEAR_ARMY").empty()) << "nothing is echoed to the sender";

  // B never presses ready: the countdown runs out, and B is then forced ready as the game does at 0.
  ASSERT_TRUE(PumpUntil({&a, &b}, [&] {
    return !b.Ext("SERVER.TIME").empty() && b.Ext("SERVER.TIME").back().params.GetInt("TIME") == 0 &&
           !a.Ext("SERVER.TIME").empty() && a.Ext("SERVER.TIME").back().params.GetInt("TIME") == 0;
  }));
  for (Player* p : {&a, &b}) {
    const auto times = p->Ext("SERVER.TIME");
    // The starting value 80 is not sent: the first message says 79 and the 80th says 0, so message
    // i must carry 79 - i.
    ASSERT_EQ(times.size(), 80u);
    for (size_t i = 0; i < times.size(); ++i)
      EXPECT_EQ(times[i].params.GetInt("TIME"), 79 - static_cast<int>(i));
  }
  // A was ready long before, and B's READY must still be relayed after the countdown has ended.
  b.client.SendExtension("CLIENT.READY", {}, b.room);
  ASSERT_TRUE(Await(a, NetEventType::ExtensionResponse, "SERVER.READY"));

  // Each device drops its connection when its battle begins; nobody is kicked for that.
  a.client.Disconnect();
  b.client.Disconnect();
  // Gives a wrongly sent kick time to arrive. Pump returns how many events it delivered, so a sum
  // of 0 means neither player saw anything.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(a.client.Pump() + b.client.Pump(), 0u);
}

INSTANTIATE_TEST_SUITE_P(UdpOrJoinFirst, WholeMatchTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "UdpFirst" : "JoinFirst"; });

TEST_F(ServerEndToEndTest, ValidationErrorCodes) {
  // The server from SetUp is destroyed before the options change and a second one opens.
  server.reset();
  StartServer([](ServerOptions& o) { o.minimumVersion = "1.5"; });
  Player p;
  ConnectAndLogin(p);
  // Version 1.4.9 is below the minimum 1.5 and gives 1, and a store that is not accepted gives 2.
  // Code -1 below means accepted, and that answer also names a room.
  EXPECT_EQ(Validate(p, "google", "1.4.9").GetInt("ERROR.CODE"), 1);
  EXPECT_EQ(Validate(p, "market", "1.5").GetInt("ERROR.CODE"), 2);
  const NetObject ok = Validate(p, "apple", "1.5");
  EXPECT_EQ(ok.GetInt("ERROR.CODE"), -1);
  EXPECT_FALSE(ok.GetUtfString("ROOM").empty());

  server.reset();
  // The minimum version is still 1.5 from above, yet this client reports 1.0 and gets 0 rather
  // than 1: maintenance is decided before the version.
  StartServer([](ServerOptions& o) { o.maintenance = true; });
  Player q;
  ConnectAndLogin(q);
  const NetObject down = Validate(q);
  EXPECT_EQ(down.GetInt("ERROR.CODE"), 0);
  EXPECT_FALSE(down.ContainsKey("ROOM"));
}

TEST_F(ServerEndToEndTest, LoginToAnotherZoneFails) {
  Player p;
  p.client.Connect("127.0.0.1", server->tcpPort());
  ASSERT_TRUE(Await(p, NetEventType::Connection));
  // The TCP connection itself succeeds; the zone name is first judged at login.
  p.client.Login("", "", "Elsewhere");
  ASSERT_TRUE(Await(p, NetEventType::LoginError));
  EXPECT_EQ(p.Of(NetEventType::LoginError)[0].errorMessage, "Zone not found");
}

TEST_F(ServerEndToEndTest, LeavingDuringTheSetupKicksTheOtherPlayer) {
  Player a, b;
  Pair(a, b);
  // This has to reach the server while the countdown of about 0.8 s is still running, because a
  // departure after its end kicks nobody.
  a.client.Disconnect();
  ASSERT_TRUE(Await(b, NetEventType::ConnectionLost));
  EXPECT_EQ(b.Of(NetEventType::ConnectionLost)[0].reason, DisconnectReason::Kick);
  EXPECT_FALSE(b.client.IsConnected());
  EXPECT_EQ(a.client.Pump(), 0u) << "a dropped client delivers nothing more";
}

TEST_F(ServerEndToEndTest, AThirdClientCannotEnterAFullRoom) {
  Player a, b, c;
  Pair(a, b);
  ConnectAndLogin(c);
  // C joins by name without having validated, so the refusal comes from the room being full and
  // not from a missing offer.
  c.client.JoinRoom(a.room.name);
  ASSERT_TRUE(Await(c, NetEventType::RoomJoinError));
  EXPECT_EQ(c.Of(NetEventType::RoomJoinError)[0].errorMessage, "Room is full");
  EXPECT_NE(Validate(c).GetUtfString("ROOM"), a.room.name) << "matchmaking offers another room";
}

TEST_F(ServerEndToEndTest, NoRelayIntoARoomTheSenderHasNotJoined) {
  Player a, b, c;
  Pair(a, b);
  ConnectAndLogin(c);
  // C gets a room of its own first. The refusals below are then about the wrong room, not about a
  // client that has no room at all.
  Join(c, Validate(c).GetUtfString("ROOM"));
  // These three requests must stay below maxStrikes, or C would be cut off before the validation
  // that follows.
  for (const char* cmd : {"CLIENT.ADD_ARMY", "CLIENT.CLEAR_ARMY", "CLIENT.READY"})
    c.client.SendExtension(cmd, Placement(0, 1, 0, 0), a.room);
  Validate(c);  // the server has read everything c sent before this answer
  // A genuine placement from B serves as a marker: anything relayed from C would have been sent to
  // A before it, and A's first placement would not match.
  b.client.SendExtension("CLIENT.ADD_ARMY", Placement(1, 2, 3, 4), b.room);
  ASSERT_TRUE(Await(a, NetEventType::ExtensionResponse, "SERVER.ADD_ARMY"));
  // The condition never holds, so this pumps for 50 ms to catch stray messages that arrive late.
  PumpUntil(
      {&a, &b}, [] { return false; }, 0.05);
  EXPECT_EQ(a.Ext("SERVER.ADD_ARMY").size(), 1u);
  EXPECT_EQ(a.Ext("SERVER.ADD_ARMY")[0].params, Placement(1, 2, 3, 4));
  EXPECT_TRUE(a.Ext("SERVER.CLEAR_ARMY").empty());
  EXPECT_TRUE(a.Ext("SERVER.READY").empty());
  EXPECT_TRUE(b.Ext("SERVER.ADD_ARMY").empty());

  // Keeping at it gets the connection cut.
  for (int i = 0; i < options.maxStrikes; ++i) c.client.SendExtension("CLIENT.READY", {}, a.room);
  ASSERT_TRUE(Await(c, NetEventType::ConnectionLost));
  EXPECT_EQ(c.Of(NetEventType::ConnectionLost)[0].reason, DisconnectReason::Abuse);
  EXPECT_TRUE(a.client.IsConnected());
}

TEST_F(ServerEndToEndTest, MalformedAndOversizedFramesAreDroppedWithoutHarm) {
  RawPeer raw(server->tcpPort());
  ASSERT_TRUE(raw.connected());
  // Everything up to the login goes over one connection. The server has to drop each bad frame and
  // stay in step with the frame boundaries, or the login at the end would not be understood.
  Packet early(PacketType::Extension);
  early.cmd = "CLIENT.VALIDATE";
  raw.Send(early);                                      // before login
  raw.SendFrame({0xC1});                                // a byte MessagePack never uses
  raw.SendFrame({0x93, 0x01, 0x02, 0x03});              // an array, not a map
  raw.SendFrame({});                                    // empty
  raw.SendFrame(std::vector<uint8_t>(5000, 0x81));      // over the cap
  // The length prefix says 5: two payload bytes come now and three with the next call, so the
  // server has to hold a partial frame until the rest arrives.
  raw.SendBytes({0x00, 0x00, 0x00, 0x05, 0x85, 0xA1});  // a frame cut in two...
  raw.SendBytes({'a', 0x01, 0xA1});                     // ...and still garbage when whole
  EXPECT_FALSE(raw.Receive(0.1).has_value()) << "garbage gets no answer";
  Packet login(PacketType::Login);
  login.zone = "Pellox";
  raw.Send(login);
  const auto ok = raw.Receive(kWait);
  ASSERT_TRUE(ok.has_value()) << "the connection still works";
  EXPECT_EQ(ok->type, PacketType::LoginOk);

  Player a, b;
  Pair(a, b);  // and so does everybody else

  for (int i = 0; i < options.maxStrikes; ++i) raw.SendFrame({0xC1});
  // The optional equals "abuse" only if the connection was closed and a Lost packet with that
  // reason came first; a timeout or a silent close fails here.
  EXPECT_EQ(raw.WaitForClose(kWait), "abuse");
  EXPECT_TRUE(a.client.IsConnected());
}

TEST_F(ServerEndToEndTest, FloodingIsCutAtTheRateLimit) {
  RawPeer raw(server->tcpPort());
  Packet ping(PacketType::Ping);
  Packet login(PacketType::Login);
  login.zone = "Pellox";
  // Logging in first and sending well-formed pings leaves the rate as the one thing to object to.
  // The burst holds ten seconds' worth of allowed frames in a single send, and SendBytes simply
  // stops if the server hangs up midway.
  raw.Send(login);
  std::vector<uint8_t> burst;
  const auto frame = engine::net::FrameDecoder::Encode(engine::net::PacketCodec::Encode(ping));
  for (int i = 0; i < 10 * options.framesPerSecond; ++i)
    burst.insert(burst.end(), frame.begin(), frame.end());
  raw.SendBytes(burst);
  EXPECT_EQ(raw.WaitForClose(kWait), "abuse");
}

TEST_F(ServerEndToEndTest, SilentConnectionsTimeOut) {
  server.reset();
  // Two limits are shortened: the first peer never logs in, the second logs in and then falls
  // silent. Both are closed with the reason "idle".
  StartServer([](ServerOptions& o) {
    o.loginSeconds = 0.5;
    o.idleSeconds = 0.5;
  });
  RawPeer silent(server->tcpPort());
  EXPECT_EQ(silent.WaitForClose(kWait), "idle");

  RawPeer quiet(server->tcpPort());
  Packet login(PacketType::Login);
  login.zone = "Pellox";
  quiet.Send(login);
  ASSERT_TRUE(quiet.Receive(kWait).has_value());
  EXPECT_EQ(quiet.WaitForClose(kWait), "idle");

  // The library's keepalive holds a quiet but live client in.
  Player p(ClientOptions{.keepaliveSeconds = 0.05});
  ConnectAndLogin(p);
  // 1.2 s is more than twice the idle limit of 0.5 s. With a keepalive every 0.05 s, about ten fit
  // into each idle period.
  PumpUntil(
      {&p}, [] { return false; }, 1.2);
  EXPECT_TRUE(p.client.IsConnected());
  EXPECT_TRUE(p.Of(NetEventType::ConnectionLost).empty());
}

TEST_F(ServerEndToEndTest, EventsWaitForThePumpAndHandlersCanBeRemoved) {
  Player p;
  int calls = 0;
  std::thread::id ranOn;
  const auto id = p.client.AddHandler(NetEventType::Connection, [&](const NetEvent&) {
    ++calls;
    ranOn = std::this_thread::get_id();
  });
  p.client.Connect("127.0.0.1", server->tcpPort());
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWait);
  // Waits without pumping: the connection is established in the background while its event stays
  // queued.
  while (!p.client.IsConnected() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(p.client.IsConnected());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(calls, 0) << "nothing is delivered without a pump";
  ASSERT_TRUE(PumpUntil({&p}, [&] { return calls == 1; }));
  EXPECT_EQ(ranOn, std::this_thread::get_id()) << "handlers run on the pumping thread";
  // Removes just this handler; the Player's own recording one stays, and Await depends on it.
  p.client.RemoveHandler(id);
  p.client.Login("", "", "Pellox");
  ASSERT_TRUE(Await(p, NetEventType::Login));
  EXPECT_EQ(calls, 1);

  // A handler that disconnects stops the delivery of everything queued behind it, and of everything later.
  p.client.AddHandler(NetEventType::ExtensionResponse, [&](const NetEvent&) { p.client.Disconnect(); });
  NetObject o;
  o.PutUtfString("STORE", "google");
  o.PutUtfString("VERSION", "1.0");
  p.client.SendExtension("CLIENT.VALIDATE", o);
  p.client.SendExtension("CLIENT.VALIDATE", o);
  // Taken after both requests were sent, which is still early enough because events are added only
  // during a pump.
  const size_t before = p.events.size();
  ASSERT_TRUE(PumpUntil({&p}, [&] { return p.events.size() > before; }));
  // Leaves time for the second answer to arrive, so that the empty pump afterwards shows it being
  // withheld rather than late.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(p.client.Pump(), 0u);
  EXPECT_EQ(p.events.size(), before + 1) << "only the first answer gets out";
}

TEST_F(ServerEndToEndTest, ConnectionAndUdpFailuresAreReported) {
  ClientOptions fast;
  // Two attempts 0.05 s apart make the client give up after roughly 0.1 s, far inside the wait of
  // 5 s.
  fast.udpRetrySeconds = 0.05;
  fast.udpAttempts = 2;
  Player early(fast);
  early.client.Connect("127.0.0.1", server->tcpPort());
  ASSERT_TRUE(Await(early, NetEventType::Connection));
  early.client.InitUdp("127.0.0.1", server->udpPort());
  ASSERT_TRUE(Await(early, NetEventType::UdpInit));
  EXPECT_FALSE(early.Of(NetEventType::UdpInit)[0].success) << "no UDP before login";

  Player p(fast);
  ConnectAndLogin(p);
  p.client.InitUdp("127.0.0.1", server->tcpPort() == 1 ? 2 : 1);  // nothing answers there
  ASSERT_TRUE(Await(p, NetEventType::UdpInit));
  EXPECT_FALSE(p.Of(NetEventType::UdpInit)[0].success);

  // The port is read while the server still exists; after the reset nothing listens on it. The
  // failed attempt arrives as a Connection event with success false, not as ConnectionLost.
  const uint16_t port = server->tcpPort();
  server.reset();
  Player late;
  late.client.Connect("127.0.0.1", port);
  ASSERT_TRUE(Await(late, NetEventType::Connection));
  EXPECT_FALSE(late.Of(NetEventType::Connection)[0].success);
  EXPECT_FALSE(late.client.IsConnected());
}

TEST_F(ServerEndToEndTest, StoppingTheServerTellsTheClients) {
  Player p;
  ConnectAndLogin(p);
  // Stop must tell connected clients why before their connections end, so the reason is Shutdown
  // and not a plain loss.
  server->Stop();
  ASSERT_TRUE(Await(p, NetEventType::ConnectionLost));
  EXPECT_EQ(p.Of(NetEventType::ConnectionLost)[0].reason, DisconnectReason::Shutdown);
}

}  // namespace
}  // namespace brannoch::server
