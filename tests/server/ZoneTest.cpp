/*
 * Drives the zone directly, without sockets, threads or real time. FakeHost records the packets
 * and closings the zone asks for, and its clock is a plain number. The helpers take a connection
 * through login, validation and joining by passing packets to Handle; time-based behaviour shows
 * after a test sets host.now and calls Update. Recorded packets stay until Take removes them, so a
 * test that counts messages first has to take what the setup left behind.
 */
#include "server/Zone.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace brannoch::server {
namespace {

using engine::net::DisconnectReason;
using engine::net::NetObject;
using engine::net::Packet;
using engine::net::PacketType;

class FakeHost : public ZoneHost {
 public:
  void Send(ConnId conn, const Packet& p) override { sent[conn].push_back(p); }
  // Only records the reason. The zone is not told that the connection went away, so the tests call
  // Leave themselves.
  void Close(ConnId conn, DisconnectReason r) override { closed[conn] = r; }
  double Now() const override { return now; }

  // Extension commands sent to `conn`, oldest first, and forgets them.
  std::vector<Packet> Take(ConnId conn) {
    // Indexing creates an empty entry for an unknown connection, so taking from one that was sent
    // nothing gives an empty list.
    auto out = std::move(sent[conn]);
    sent[conn].clear();
    return out;
  }

  double now = 0;
  std::map<ConnId, std::vector<Packet>> sent;
  std::map<ConnId, DisconnectReason> closed;
};

NetObject Placement(int quad, int army, int column, int row) {
  NetObject o;
  o.PutInt("QUAD_ID", quad);
  o.PutInt("ARMY_ID", army);
  o.PutInt("COLUMN", column);
  o.PutInt("ROW", row);
  return o;
}

class ZoneTest : public ::testing::Test {
 protected:
  // One countdown step per unit of host.now, which lets the tests reckon in whole seconds.
  ZoneTest() { options.tickSeconds = 1; }

  int32_t Login(ConnId c) {
    Packet p(PacketType::Login);
    p.zone = "Pellox";
    EXPECT_TRUE(zone.Handle(c, p));
    const auto out = host.Take(c);
    EXPECT_EQ(out.size(), 1u);
    // Gives -1 for anything but a successful login, so a failed one cannot pass for a user id.
    return out.empty() || out[0].type != PacketType::LoginOk ? -1 : out[0].userId;
  }
  // The default room -1 sends the request to the zone and not to a room. The result is the zone's
  // verdict: false means the packet was refused.
  bool Ext(ConnId c, const std::string& cmd, NetObject params = {}, int32_t room = -1) {
    Packet p(PacketType::Extension);
    p.cmd = cmd;
    p.params = std::move(params);
    p.roomId = room;
    return zone.Handle(c, p);
  }
  // The validation answer: its code and room.
  std::pair<int32_t, std::string> Validate(ConnId c, const std::string& store = "google",
                                           const std::string& version = "1.0") {
    NetObject o;
    o.PutUtfString("STORE", store);
    o.PutUtfString("VERSION", version);
    EXPECT_TRUE(Ext(c, "CLIENT.VALIDATE", o));
    const auto out = host.Take(c);
    // 99 is not among the codes the tests expect, so a missing or unexpected answer fails the
    // caller's comparison.
    if (out.size() != 1 || out[0].cmd != "SERVER.ALLOW.CONNECTION") return {99, ""};
    return {out[0].params.GetInt("ERROR.CODE"), out[0].params.GetUtfString("ROOM")};
  }
  Packet Join(ConnId c, const std::string& room) {
    Packet p(PacketType::JoinRoom);
    p.roomName = room;
    EXPECT_TRUE(zone.Handle(c, p));
    const auto out = host.Take(c);
    return out.empty() ? Packet() : out[0];
  }
  // Two players through login, validation, join and "CLIENT.JOINED": returns the room id.
  int32_t Pair(ConnId a, ConnId b) {
    // Both clients validate before either joins, and both must be offered the same room. The
    // resulting "SERVER.USER.JOINED" messages are left in the host; a test that counts later
    // packets takes them first.
    ids[a] = Login(a);
    ids[b] = Login(b);
    const std::string room = Validate(a).second;
    EXPECT_EQ(Validate(b).second, room);
    const int32_t id = Join(a, room).roomId;
    EXPECT_EQ(Join(b, room).roomId, id);
    NetObject na, nb;
    na.PutUtfString("NAME", "Ann");
    nb.PutUtfString("NAME", "Bob");
    EXPECT_TRUE(Ext(a, "CLIENT.JOINED", na, id));
    EXPECT_TRUE(Ext(b, "CLIENT.JOINED", nb, id));
    return id;
  }

  ServerOptions options;
  FakeHost host;
  // Declared after the options and the host because it is built from them. Tests change the
  // options afterwards and expect the zone to follow, so it has to work on the fixture's own
  // object.
  Zone zone{options, host};
  std::map<ConnId, int32_t> ids;
};

TEST_F(ZoneTest, ValidationCodes) {
  struct Case {
    bool maintenance;
    const char* store;
    const char* version;
    int32_t code;
  };
  options.minimumVersion = "1.4";
  // Version 1.10 passes a minimum of 1.4 because parts compare as numbers, while 1.3.9 is too old
  // and gives 1. An unreadable version gives 2 like an unknown store. Maintenance gives 0 even
  // when store and version are bad as well.
  const Case cases[] = {
      {false, "google", "1.4", -1},  {false, "amazon", "1.10", -1}, {false, "apple", "2", -1},
      {false, "google", "1.3.9", 1}, {false, "nokia", "1.4", 2},    {false, "", "1.4", 2},
      {false, "google", "one", 2},   {true, "google", "1.4", 0},    {true, "nokia", "0.1", 0},
  };
  ConnId c = 1;
  // Each case uses a new connection, so a place offered to an earlier client cannot affect the
  // next answer.
  for (const Case& k : cases) {
    options.maintenance = k.maintenance;
    Login(c);
    const auto [code, room] = Validate(c, k.store, k.version);
    EXPECT_EQ(code, k.code) << k.store << " " << k.version;
    EXPECT_EQ(room.empty(), k.code != -1);
    ++c;
  }
  options.maintenance = false;
  Login(c);
  NetObject mistyped;
  mistyped.PutInt("STORE", 1);
  mistyped.PutUtfString("VERSION", "1.4");
  // A store of the wrong type is still a handled request: it is answered with code 2 like an
  // unknown store.
  ASSERT_TRUE(Ext(c, "CLIENT.VALIDATE", mistyped));
  EXPECT_EQ(host.Take(c).at(0).params.GetInt("ERROR.CODE"), 2);
}

TEST_F(ZoneTest, MatchmakingFillsAWaitingRoomBeforeOpeningANewOne) {
  for (ConnId c = 1; c <= 5; ++c) Login(c);
  // Clients 1 and 2 take both places of the first room, so client 3 opens a second one.
  const auto r1 = Validate(1).second;
  EXPECT_EQ(Validate(2).second, r1);
  const auto r2 = Validate(3).second;
  EXPECT_NE(r2, r1);
  EXPECT_EQ(Validate(3).second, r2) << "asking again keeps the same place";
  // A place not taken up in time is given to the next client.
  host.now = options.reservationSeconds + 1;
  // Places expire in Update, not by the clock moving alone. All three offers lapse here, so
  // clients 4 and 5 start over and share a room.
  zone.Update();
  EXPECT_EQ(zone.FindRoom(r1), nullptr) << "a room nobody entered is closed";
  const auto r3 = Validate(4).second;
  EXPECT_EQ(Validate(5).second, r3);
}

TEST_F(ZoneTest, UserJoinedTellsEachPlayerAboutTheOther) {
  Pair(1, 2);
  const auto a = host.Take(1), b = host.Take(2);
  // One message each, even though the two names are announced one after the other: nothing goes
  // out until both are known.
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(a[0].cmd, "SERVER.USER.JOINED");
  EXPECT_EQ(a[0].params.GetInt("PLAYER.ID"), ids[2]);
  EXPECT_EQ(a[0].params.GetUtfString("NAME"), "Ann");
  EXPECT_EQ(a[0].params.GetUtfString("ENEMY_NAME"), "Bob");
  EXPECT_EQ(b[0].params.GetInt("PLAYER.ID"), ids[1]);
  EXPECT_EQ(b[0].params.GetUtfString("NAME"), "Bob");
  EXPECT_EQ(b[0].params.GetUtfString("ENEMY_NAME"), "Ann");
}

TEST_F(ZoneTest, RelaysPlacementsWithTheSendersNumbersOnly) {
  const int32_t room = Pair(1, 2);
  host.Take(1);
  host.Take(2);
  NetObject extra = Placement(2, 1000, 4, 1);
  extra.PutInt("PLAYER.ID", 99);  // a forged field is not passed on
  EXPECT_TRUE(Ext(1, "CLIENT.ADD_ARMY", extra, room));
  EXPECT_TRUE(Ext(1, "CLIENT.REMOVE_ARMY", Placement(0, 28, 0, 4), room));
  EXPECT_TRUE(Ext(2, "CLIENT.CLEAR_ARMY", {}, room));
  const auto toB = host.Take(2), toA = host.Take(1);
  ASSERT_EQ(toB.size(), 2u);
  EXPECT_EQ(toB[0].cmd, "SERVER.ADD_ARMY");
  // Equality with a plain placement proves that the extra field was dropped.
  EXPECT_EQ(toB[0].params, Placement(2, 1000, 4, 1));
  EXPECT_EQ(toB[1].cmd, "SERVER.REMOVE_ARMY");
  EXPECT_EQ(toB[1].params, Placement(0, 28, 0, 4));
  ASSERT_EQ(toA.size(), 1u);
  EXPECT_EQ(toA[0].cmd, "SERVER.CLEAR_ARMY");

  // Off the board, unknown kinds and missing or mistyped numbers are refused and not relayed.
  NetObject mistyped = Placement(0, 1, 0, 0);
  mistyped.PutUtfString("ROW", "0");
  // The numbers lie just outside what is accepted: column 5 and row 5 fail where 4 passed above,
  // and army 29 fails where 28 passed. The last two entries have a number of the wrong type and no
  // numbers at all.
  for (const NetObject& bad :
       {Placement(4, 1, 0, 0), Placement(0, 29, 0, 0), Placement(0, 0, 0, 0), Placement(0, 1005, 0, 0),
        Placement(0, 1, 5, 0), Placement(0, 1, -1, 0), Placement(0, 1, 0, 5), mistyped, NetObject()})
    EXPECT_FALSE(Ext(1, "CLIENT.ADD_ARMY", bad, room));
  EXPECT_FALSE(Ext(1, "CLIENT.SHUTDOWN", {}, room));
  EXPECT_TRUE(host.Take(2).empty());
}

TEST_F(ZoneTest, ReadyFixesTheArmyAndIsRelayedOnce) {
  const int32_t room = Pair(1, 2);
  host.Take(2);
  EXPECT_TRUE(Ext(1, "CLIENT.READY", {}, room));
  // A repeated READY and later changes to the army are accepted, since Handle returns true, but
  // they are not relayed: the other player gets a single message.
  EXPECT_TRUE(Ext(1, "CLIENT.READY", {}, room));
  EXPECT_TRUE(Ext(1, "CLIENT.ADD_ARMY", Placement(0, 1, 0, 0), room));
  EXPECT_TRUE(Ext(1, "CLIENT.CLEAR_ARMY", {}, room));
  const auto toB = host.Take(2);
  ASSERT_EQ(toB.size(), 1u);
  EXPECT_EQ(toB[0].cmd, "SERVER.READY");
}

TEST_F(ZoneTest, CountdownSendsEverySecondDownToZeroThenStops) {
  options.countdownSeconds = 5;
  Pair(1, 2);
  host.Take(1);
  host.Take(2);
  std::map<ConnId, std::vector<int32_t>> times;
  // Steps of half a second run to 10 s, twice the countdown. At 1.0 s the message says 4 and at
  // 5.0 s it says 0; the half steps and everything after 5.0 s must bring nothing.
  for (int step = 1; step <= 20; ++step) {
    host.now = step * 0.5;
    zone.Update();
    for (ConnId c : {1, 2}) {
      for (const Packet& p : host.Take(c)) {
        EXPECT_EQ(p.cmd, "SERVER.TIME");
        times[c].push_back(p.params.GetInt("TIME"));
      }
    }
  }
  EXPECT_EQ(times[1], (std::vector<int32_t>{4, 3, 2, 1, 0}));
  EXPECT_EQ(times[2], times[1]);
}

TEST_F(ZoneTest, AStalledCountdownCatchesUpSecondBySecond) {
  Pair(1, 2);
  host.Take(1);
  // Three whole ticks fit into 3.5 s, so a single Update has to send 79, 78 and 77 instead of
  // jumping to the last value.
  host.now = 3.5;
  zone.Update();
  std::vector<int32_t> times;
  for (const Packet& p : host.Take(1)) times.push_back(p.params.GetInt("TIME"));
  EXPECT_EQ(times, (std::vector<int32_t>{79, 78, 77}));
}

TEST_F(ZoneTest, BothReadyStopsTheCountdown) {
  const int32_t room = Pair(1, 2);
  host.now = 1.0;
  // The countdown is running at this point; its message and the relayed READY are taken below, so
  // the silence at 100 s comes from both being ready.
  zone.Update();
  EXPECT_TRUE(Ext(1, "CLIENT.READY", {}, room));
  EXPECT_TRUE(Ext(2, "CLIENT.READY", {}, room));
  host.Take(1);
  host.now = 100;
  zone.Update();
  EXPECT_TRUE(host.Take(1).empty());
}

TEST_F(ZoneTest, LeavingBeforeBothAreReadyKicksThePartner) {
  const int32_t room = Pair(1, 2);
  // One ready player is not enough to count as started, so the departure of the other still kicks.
  EXPECT_TRUE(Ext(1, "CLIENT.READY", {}, room));
  zone.Leave(2);
  ASSERT_TRUE(host.closed.count(1));
  EXPECT_EQ(host.closed[1], DisconnectReason::Kick);
  host.Take(1);
  EXPECT_FALSE(Ext(1, "CLIENT.ADD_ARMY", Placement(0, 1, 0, 0), room)) << "the kicked player has no room";
  // The fake host only noted the closing, so the kicked player has to leave explicitly before the
  // room and the user are gone.
  zone.Leave(1);
  EXPECT_EQ(zone.roomCount(), 0u);
  EXPECT_EQ(zone.userCount(), 0u);
}

TEST_F(ZoneTest, LeavingAfterTheStartKicksNobodyAndTheRoomClosesWhenBothAreGone) {
  const int32_t room = Pair(1, 2);
  EXPECT_TRUE(Ext(1, "CLIENT.READY", {}, room));
  EXPECT_TRUE(Ext(2, "CLIENT.READY", {}, room));
  zone.Leave(1);
  EXPECT_TRUE(host.closed.empty());
  EXPECT_EQ(zone.roomCount(), 1u);
  zone.Leave(2);
  // Leaving twice must do no harm, for the connection is already unknown the second time.
  zone.Leave(2);
  EXPECT_EQ(zone.roomCount(), 0u);
}

TEST_F(ZoneTest, LeavingAfterTheCountdownEndedKicksNobody) {
  options.countdownSeconds = 2;
  Pair(1, 2);
  // The countdown of 2 s is over at 3 s. Neither player pressed ready, but its end counts as the
  // start just the same.
  host.now = 3;
  zone.Update();
  zone.Leave(1);
  EXPECT_TRUE(host.closed.empty());
}

TEST_F(ZoneTest, AFullRoomAdmitsNoThirdPlayer) {
  Pair(1, 2);
  Login(3);
  // The lookup confirms the name of the first matchmaking room, so a change in naming fails here
  // and not as a confusing join error.
  const std::string name = zone.FindRoom("Room-1") ? "Room-1" : "";
  ASSERT_FALSE(name.empty());
  const Packet answer = Join(3, name);
  EXPECT_EQ(answer.type, PacketType::JoinError);
  EXPECT_EQ(answer.message, "Room is full");
  EXPECT_EQ(Join(3, "Nowhere").message, "Room not found");
}

TEST_F(ZoneTest, AReservedPlaceIsNotTakenByAStrangerJoiningByName) {
  Login(1);
  Login(2);
  Login(3);
  const std::string room = Validate(1).second;
  EXPECT_EQ(Validate(2).second, room);
  // Nobody has entered yet, but both places are held for clients 1 and 2, so the room already
  // refuses a stranger. The holders can still get in afterwards.
  EXPECT_EQ(Join(3, room).type, PacketType::JoinError);
  EXPECT_EQ(Join(1, room).type, PacketType::JoinOk);
  EXPECT_EQ(Join(2, room).type, PacketType::JoinOk);
  EXPECT_EQ(Join(2, room).message, "Already in a room");
}

TEST_F(ZoneTest, TheTestRoomCanBeJoinedByNameAndIsNeverOffered) {
  Login(1);
  Login(2);
  EXPECT_EQ(Join(1, "TestRoom").type, PacketType::JoinOk);
  // Client 2 now holds a place in a matchmaking room. Joining the test room gives it up, that room
  // closes, and the one room counted at the end is the test room.
  EXPECT_NE(Validate(2).second, "TestRoom");
  EXPECT_EQ(Join(2, "TestRoom").type, PacketType::JoinOk)
      << "a validated client may still go to the test room";
  EXPECT_EQ(zone.roomCount(), 1u) << "the offered place was given back";
}

TEST_F(ZoneTest, NothingButLoginBeforeLoginAndRoomRequestsOnlyInTheOwnRoom) {
  // Connection 9 has never logged in: its requests are refused and get no answer at all.
  EXPECT_FALSE(Ext(9, "CLIENT.VALIDATE"));
  Packet join(PacketType::JoinRoom);
  join.roomName = "TestRoom";
  EXPECT_FALSE(zone.Handle(9, join));
  EXPECT_TRUE(host.Take(9).empty());

  const int32_t room = Pair(1, 2);
  host.Take(1);
  host.Take(2);
  Login(3);
  // Client 3 needs a room of its own, so that the refusals below test foreign rooms in both
  // directions.
  Join(3, "TestRoom");
  const int32_t other = zone.FindRoom("TestRoom")->id();
  EXPECT_FALSE(Ext(3, "CLIENT.ADD_ARMY", Placement(0, 1, 0, 0), room)) << "not this sender's room";
  EXPECT_FALSE(Ext(1, "CLIENT.READY", {}, other)) << "naming another room changes nothing";
  EXPECT_FALSE(Ext(1, "CLIENT.ADD_ARMY", Placement(0, 1, 0, 0))) << "room commands are not zone commands";
  EXPECT_TRUE(host.Take(1).empty());
  EXPECT_TRUE(host.Take(2).empty());

  Packet again(PacketType::Login);
  again.zone = "Pellox";
  EXPECT_FALSE(zone.Handle(1, again));
  Packet wrong(PacketType::Login);
  wrong.zone = "Elsewhere";
  // The test looks at the answer and the login state, not at the return value: a wrong zone name
  // gets an error and leaves the connection logged out.
  zone.Handle(7, wrong);
  EXPECT_EQ(host.Take(7).at(0).type, PacketType::LoginError);
  EXPECT_FALSE(zone.IsLoggedIn(7));
}

TEST_F(ZoneTest, UdpHandshakeNeedsTheUsersOwnToken) {
  Packet p(PacketType::Login);
  p.zone = "Pellox";
  zone.Handle(1, p);
  zone.Handle(2, p);
  const Packet a = host.Take(1).at(0), b = host.Take(2).at(0);
  EXPECT_EQ(a.token.size(), 32u);
  EXPECT_NE(a.token, b.token);
  EXPECT_TRUE(zone.CheckUdp(a.userId, a.token));
  // Another user's valid token must not work for this id, and neither may an empty token or an
  // unknown id. The token dies with its user, as the check after Leave shows.
  EXPECT_FALSE(zone.CheckUdp(a.userId, b.token));
  EXPECT_FALSE(zone.CheckUdp(a.userId, ""));
  EXPECT_FALSE(zone.CheckUdp(12345, a.token));
  zone.Leave(1);
  EXPECT_FALSE(zone.CheckUdp(a.userId, a.token));
}

TEST_F(ZoneTest, NamesAreCleanedAndDefaulted) {
  // Does the steps of Pair by hand, because Pair would announce the names Ann and Bob itself.
  const int32_t room = [&] {
    Login(1);
    Login(2);
    const std::string r = Validate(1).second;
    Validate(2);
    Join(1, r);
    return Join(2, r).roomId;
  }();
  NetObject longName;
  longName.PutUtfString("NAME", std::string(100, 'n') + "\n");
  EXPECT_TRUE(Ext(1, "CLIENT.JOINED", longName, room));
  NetObject mistyped;
  mistyped.PutInt("NAME", 5);
  EXPECT_TRUE(Ext(2, "CLIENT.JOINED", mistyped, room));
  const auto a = host.Take(1);
  ASSERT_EQ(a.size(), 1u);
  // 100 letters and a newline are cut to the first 32 letters. The mistyped name of the other
  // player is not refused but replaced by "Player".
  EXPECT_EQ(a[0].params.GetUtfString("NAME"), std::string(32, 'n'));
  EXPECT_EQ(a[0].params.GetUtfString("ENEMY_NAME"), "Player");
}

}  // namespace
}  // namespace brannoch::server
