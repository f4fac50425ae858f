/*
 * Tests how the controller ends and judges a battle, and how it answers questions about its units:
 * the nearest target, the side to fly on, the unit that carries the camera. Each test builds a
 * small battle, then brings about deaths, flying states, resets or platform events by hand instead
 * of waiting for units to fight. Results are read from the controller and from the headless
 * screens, whose list of calls shows what was reported and in which order.
 */
#include <gtest/gtest.h>

#include "tests/game/battle/BattleFixture.h"

namespace game::test {
namespace {

struct EmptySideCase {
  const char* name;
  int players, enemies;
  BattleResult result;
};

class EmptySide : public ::testing::TestWithParam<EmptySideCase> {};

// The checks at 1.9 s and 2.1 s enclose the two-second wait without depending on the exact frame
// it ends in.
TEST_P(EmptySide, EndsByItselfAfterTwoSeconds) {
  BattleFixture f;
  for (int i = 0; i < GetParam().players; ++i)
    f.Unit(std::string("p").append(std::to_string(i)), true, {float(i), 0, 0});
  for (int i = 0; i < GetParam().enemies; ++i)
    f.Unit(std::string("e").append(std::to_string(i)), false, {float(i), 0, 30});
  f.Begin();
  f.Run(1.9f);
  EXPECT_FALSE(f.screens.result);
  f.Run(0.2f);
  ASSERT_TRUE(f.screens.result);
  EXPECT_EQ(*f.screens.result, GetParam().result);
  EXPECT_FALSE(f.gc->canPlay);
}

// The last argument turns each case's name into part of the test's name, so the names must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Battle, EmptySide,
                         ::testing::Values(EmptySideCase{"NoUnits", 0, 0, BattleResult::Draw},
                                           EmptySideCase{"OnlyPlayers", 2, 0, BattleResult::Win},
                                           EmptySideCase{"OnlyEnemies", 0, 3, BattleResult::Defeat}),
                         [](const auto& i) { return std::string(i.param.name); });

// Units that never decide, so deaths come only from the test.
BattleFixture& StillArmies(BattleFixture& f, int players, int enemies) {
  auto still = [](PlayerMovement& pm) { pm.stay = true; };
  for (int i = 0; i < players; ++i)
    f.Unit(std::string("p").append(std::to_string(i)), true, {float(i) * 2, 0, 0}, 0, still);
  for (int i = 0; i < enemies; ++i)
    f.Unit(std::string("e").append(std::to_string(i)), false, {float(i) * 2, 0, 40}, 0, still);
  f.Begin();
  return f;
}

TEST(GameController, EveryDeathDuringTheWaitRestartsIt) {
  {  // the last player unit dies 1.9 s after the last enemy: draw, judged 2 s after that death
    BattleFixture f;
    StillArmies(f, 1, 1);
    f.Info("e0")->playerMovement->Die();
    f.Run(1.9f);
    f.Info("p0")->playerMovement->Die();
    // This is 3.8 s after the first death but only 1.9 s after the second: a wait that had not
    // restarted would have ended at 2 s, before p0 was judged.
    f.Run(1.9f);
    EXPECT_FALSE(f.screens.result) << "the second death restarted the wait";
    f.Run(0.2f);
    ASSERT_TRUE(f.screens.result);
    EXPECT_EQ(*f.screens.result, BattleResult::Draw);
  }
  {  // a player unit dies during the wait but the side survives: still a win
    BattleFixture f;
    StillArmies(f, 2, 1);
    f.Info("e0")->playerMovement->Die();
    f.Run(1.9f);
    f.Info("p0")->playerMovement->Die();
    // p1 is still alive, so 2.2 s after p0's death the player side wins with one unit left.
    f.Run(2.2f);
    ASSERT_TRUE(f.screens.result);
    EXPECT_EQ(*f.screens.result, BattleResult::Win);
    EXPECT_EQ(f.gc->GetRemainingBots(true), 1);
  }
}

TEST(GameController, GameOverTellsTheScreensOnceInOrder) {
  BattleFixture f;
  // The index 6 is there to be recognised in the last expected call, "OpenRatePopUp 6".
  struct Level : BattleLevel {
    int levelIndex() const override { return 6; }
    bool IsProfile() const override { return false; }
    bool IsBalance() const override { return false; }
  } level;
  f.gc->level_Manager = &level;
  StillArmies(f, 1, 1);
  f.gc->GameOver(BattleResult::Win);
  f.gc->GameOver(BattleResult::Defeat);  // a second call changes nothing
  const std::vector<std::string> expected{"GameOverBegin",       "SaveGameOver Win",
                                          "SetGameOver Win",     "SetConsumablesReward Win",
                                          "SetConsumablesTexts", "OpenRatePopUp 6"};
  // The whole list is compared, so a missing, extra or swapped call fails, as would any trace of
  // the Defeat.
  EXPECT_EQ(f.screens.calls, expected);
}

TEST(GameController, ProfileBattlesAreNeverEnded) {
  BattleFixture f;
  struct Level : BattleLevel {
    int levelIndex() const override { return 0; }
    bool IsProfile() const override { return true; }
    bool IsBalance() const override { return false; }
  } level;
  f.gc->level_Manager = &level;
  StillArmies(f, 1, 1);
  f.Info("e0")->playerMovement->Die();
  // Long enough for the two-second wait after a death, which in an ordinary battle would bring a
  // win here.
  f.Run(2.5f);
  EXPECT_TRUE(f.gc->canPlay);
  EXPECT_TRUE(f.screens.calls.empty());
}

TEST(GameController, ResetLeavesThePendingEndCheckToFindNoBattle) {
  BattleFixture f;
  StillArmies(f, 1, 1);
  f.Info("e0")->playerMovement->Die();
  f.Run(1.0f);
  // The end check set off by e0's death is halfway through its two seconds at this point.
  f.gc->Reset();
  EXPECT_FALSE(f.Info("p0")->gameObject->activeSelf());
  EXPECT_FALSE(f.Info("e0")->playerMovement->isDead);
  // Brings the time since the death to 2.5 s, past the moment the pending check was due; it must
  // report nothing.
  f.Run(1.5f);
  EXPECT_TRUE(f.screens.calls.empty());
}

TEST(GameController, NearestTargetPrefersGroundAndKeepsTheFirstOfATie) {
  BattleFixture f;
  auto still = [](PlayerMovement& pm) { pm.stay = true; };
  PlayerMovement& me = f.Unit("me", true, {0, 0, 0}, 0, still);
  f.Unit("far", false, {0, 0, 50}, 0, still);
  f.Unit("air1", false, {0, 0, 2}, 0, still);
  f.Unit("air2", false, {0, 0, 3}, 0, still);
  f.Unit("friend", true, {0, 0, 1}, 0, still);
  f.Info("air1")->playerMovement->currentMovementState = MovementState::START_FLYING;
  f.Info("air2")->playerMovement->currentMovementState = MovementState::START_FLYING;
  // The ground enemy at 50 wins over airborne ones at 2 and 3, and the friend at 1 is not a target
  // at all.
  EXPECT_EQ(f.gc->GetNearestTarget({0, 0, 0}, &me), f.Info("far"));
  f.Info("far")->playerMovement->isDead = true;
  // With no living ground enemy left, distance does not decide: air2 at 3 is returned although
  // air1 at 2 is nearer.
  EXPECT_EQ(f.gc->GetNearestTarget({0, 0, 0}, &me), f.Info("air2")) << "the last airborne in registry order";
  f.Info("far")->playerMovement->isDead = false;
  f.Unit("tie", false, {50, 0, 0}, 0, still);  // same distance as "far", added later
  EXPECT_EQ(f.gc->GetNearestTarget({0, 0, 0}, &me), f.Info("far"));
}

// With a limit, the search wants the nearest ground enemy farther away than the limit, and falls
// back to the farthest one inside when there is none.
TEST(GameController, NearestTargetBeyondALimit) {
  BattleFixture f;
  auto still = [](PlayerMovement& pm) { pm.stay = true; };
  PlayerMovement& me = f.Unit("me", true, {0, 0, 0}, 0, still);
  f.Unit("at", false, {0, 0, 10}, 0, still);  // exactly at the limit counts as inside
  f.Unit("near", false, {0, 0, 4}, 0, still);
  EXPECT_EQ(f.gc->GetNearestTarget({0, 0, 0}, &me, 10.0f), f.Info("at")) << "the farthest within";
  // The farther of the two is added first, so that taking the first enemy beyond the limit would
  // give the wrong answer.
  f.Unit("beyond2", false, {0, 0, 30}, 0, still);
  f.Unit("beyond1", false, {0, 0, 12}, 0, still);
  f.Unit("flying", false, {0, 0, 11}, 0, still);
  f.Info("flying")->playerMovement->currentMovementState = MovementState::START_FLYING;
  // Beyond the limit of 10 stand enemies at 30, 12 and 11; the one at 11 is in the air, which
  // leaves the one at 12.
  EXPECT_EQ(f.gc->GetNearestTarget({0, 0, 0}, &me, 10.0f), f.Info("beyond1"));
}

TEST(GameController, FlyPathFollowsTheEnemyGroundMajority) {
  BattleFixture f;
  auto still = [](PlayerMovement& pm) { pm.stay = true; };
  EXPECT_EQ(f.gc->GetFlyPath(true), FlyPath::LEFT) << "no enemy at all";
  f.Unit("r1", false, {5, 0, 0}, 0, still);
  f.Unit("l1", false, {0, 0, 0}, 0, still);  // x = 0 counts as left
  EXPECT_EQ(f.gc->GetFlyPath(true), FlyPath::LEFT) << "an equal split";
  f.Unit("r2", false, {6, 0, 0}, 0, still);
  EXPECT_EQ(f.gc->GetFlyPath(true), FlyPath::RIGHT);
  // With r1 in the air, one enemy is left on the ground on each side, and an equal split means
  // LEFT again.
  f.Info("r1")->playerMovement->currentMovementState = MovementState::START_FLYING;
  EXPECT_EQ(f.gc->GetFlyPath(true), FlyPath::LEFT) << "airborne units do not count";
}

TEST(GameController, HeadCameraOnlyOnALivingUnitWithAnAnchor) {
  BattleFixture f;
  auto still = [](PlayerMovement& pm) { pm.stay = true; };
  PlayerMovement& plain = f.Unit("plain", true, {0, 0, 0}, 0, still);
  PlayerMovement& rider = f.Unit("rider", true, {2, 0, 0}, 0, still);
  auto& head = f.world.CreateObject("Head", &rider.transform());
  rider.headCamera = head.transform();
  // Neither an unknown name nor a unit without a head anchor may reach the screens.
  f.gc->PutCameraOnBot("nobody");
  f.gc->PutCameraOnBot("plain");
  EXPECT_TRUE(f.screens.calls.empty());
  EXPECT_FALSE(plain.hasCameraOnHead);
  f.gc->PutCameraOnBot("rider");
  EXPECT_TRUE(rider.hasCameraOnHead);
  EXPECT_EQ(f.screens.headAnchor, &head.transform());
  // The death of the unit carrying the camera must both clear its flag and ask the screens for the
  // next camera.
  rider.Die();  // the camera moves on
  EXPECT_FALSE(rider.hasCameraOnHead);
  EXPECT_EQ(f.screens.calls.back(), "NextCamera");
  f.gc->PutCameraOnBot("rider");
  EXPECT_EQ(f.screens.calls.back(), "NextCamera") << "a dead unit gets no camera";
}

TEST(GameController, FocusLossPausesARunningBattleOnce) {
  BattleFixture f;
  StillArmies(f, 1, 1);
  // Events are only posted here; the frame that follows is what lets the controller act on them.
  f.world.PostEvent({engine::PlatformEvent::Kind::FocusLost});
  f.Frames(1);
  f.world.PostEvent({engine::PlatformEvent::Kind::FocusGained});
  f.Frames(1);
  // Exactly one call: losing focus pauses, and getting it back neither resumes the battle nor
  // pauses it again.
  EXPECT_EQ(f.screens.calls, std::vector<std::string>{"Pause"});
}

}  // namespace
}  // namespace game::test
