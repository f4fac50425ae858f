/*
 * Plays whole battles with shooting troops and judges them by who wins, who loses health and from
 * how far away. Each test spawns its armies into a BattleFixture; then Fight runs the battle,
 * calling an optional function as it goes, or the test runs the frames itself. HitWatch compares
 * health between looks to tell when a unit was hit, so it has to be made after the last spawn. The
 * final test plays one mixed battle twice and compares the hashes, both with each other and with a
 * stored value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/game/battle/BattleFixture.h"
#include "tests/game/battle/BattleOutcome.h"

namespace game::test {
namespace {

using engine::Vec3;
using fixtures::FixtureKind;

std::string Name(const char* prefix, int i) {
  return std::string(prefix).append(std::to_string(i));
}

void Still(PlayerMovement& pm) {
  pm.stay = true;
}

// Health lost this frame by units of one side, seen frame by frame.
struct HitWatch {
  // Entry i belongs to f.infos[i]. Units spawned after the watch was made would have no entry, and
  // Look would read past the end.
  std::vector<float> health;
  explicit HitWatch(const BattleFixture& f) {
    for (const BotInfo& b : f.infos) health.push_back(b.playerMovement->m_health);
  }
  // Calls `hit(unit)` for every unit that lost health since the last look.
  template <class F>
  void Look(const BattleFixture& f, F&& hit) {
    for (size_t i = 0; i < f.infos.size(); ++i) {
      const PlayerMovement& pm = *f.infos[i].playerMovement;
      // Several hits between two looks count as one, and a rise in health is only recorded, not
      // reported.
      if (pm.m_health < health[i]) hit(pm);
      health[i] = pm.m_health;
    }
  }
};

// 10 shield bearers in two ranks, 20 archers in four ranks behind them, 30 foot soldiers coming.
void ArchersBehindShields(BattleFixture& f, float arrowDamage) {
  // i % 5 is the place in the rank and i / 5, in whole numbers, the rank. Bearer 7 has place 2 and
  // rank 1, so it stands at x = 0, z = -10.
  for (int i = 0; i < 10; ++i)
    f.Spawn(FixtureKind::ShieldBearer, Name("s", i), true,
            {float(i % 5) * 2.5f - 5.0f, 0, -8.0f - float(i / 5) * 2.0f});
  // Four ranks from z = -13 back to z = -19, in the same five columns as the shields.
  for (int i = 0; i < 20; ++i)
    f.Spawn(FixtureKind::Archer, Name("a", i), true,
            {float(i % 5) * 2.5f - 5.0f, 0, -13.0f - float(i / 5) * 2.0f}, 0,
            [&](PlayerMovement& pm) { pm.damage = arrowDamage; });
  // Six ranks from z = 12 to z = 24.5, turned by 180 degrees to face the other side.
  for (int i = 0; i < 30; ++i)
    f.Spawn(FixtureKind::FootSoldier, Name("e", i), false,
            {float(i % 5) * 2.5f - 5.0f, 0, 12.0f + float(i / 5) * 2.5f}, 180);
}

TEST(RangedBattle, ArchersBehindShieldsDecideTheFightAgainstThirty) {
  BattleFixture f;
  ArchersBehindShields(f, 25);
  const Outcome o = Fight(f);
  ASSERT_TRUE(o.ended);
  EXPECT_EQ(o.result, BattleResult::Win);
  EXPECT_EQ(f.gc->enemyBotsDied, 30);
  // The result comes 2 s after the last death; the tolerance allows for one frame of 0.02 s.
  EXPECT_NEAR(o.end - o.lastDeath, 2.0f, 0.03f);

  // The same armies with harmless arrows, for as long: the shield bearers alone fell only a few.
  BattleFixture harmless;
  ArchersBehindShields(harmless, 0);
  // The length of the first fight is the time limit here, so both armies had equally long to do
  // their work.
  Fight(harmless, o.end);
  EXPECT_LT(harmless.gc->enemyBotsDied, 10) << "so the arrows did it";
}

TEST(RangedBattle, ACannonCrewShootsDownAColumnBeforeItArrives) {
  BattleFixture f;
  PlayerMovement& crew = f.Spawn(FixtureKind::CannonCrew, "crew", true, {0, 0, -10});
  // A narrow column from z = 15 to z = 25, stepping 0.5 to the side at every other man, so one
  // straight shot can pass through several of them.
  for (int i = 0; i < 6; ++i)
    f.Spawn(FixtureKind::FootSoldier, Name("e", i), false, {0.5f * float(i % 2), 0, 15.0f + 2.0f * float(i)},
            180);
  int distantHits = 0;
  HitWatch watch(f);
  const Outcome o = Fight(f, 60, [&] {
    watch.Look(f, [&](const PlayerMovement& pm) {
      // Counts only enemies hit more than 5 units from the crew. One ball that passes through
      // three of them adds three.
      if (!pm.isPlayer && glm::distance(pm.transform().position(), crew.transform().position()) > 5)
        ++distantHits;
    });
  });
  ASSERT_TRUE(o.ended);
  EXPECT_EQ(o.result, BattleResult::Win) << "a crew has no blade: every kill is a cannon ball's";
  EXPECT_GT(distantHits, 6) << "balls pass through several of the column";
  EXPECT_EQ(f.gc->playerBotsDied, 0);
}

TEST(RangedBattle, AMountedArcherPicksFarTargetsTurnsSlowlyAwayFromNearOnesAndHits) {
  BattleFixture f;
  PlayerMovement& rider = f.Spawn(FixtureKind::MountedArcher, "rider", true, {0, 0, -10});
  f.Spawn(FixtureKind::FootSoldier, "near", false, {3, 0, 0}, 180, Still);
  for (int i = 0; i < 4; ++i)
    f.Spawn(FixtureKind::FootSoldier, Name("far", i), false, {float(i) * 3 - 4.5f, 0, 15}, 180, Still);
  // Keeps the rider's first choice; targets picked later do not replace it.
  BotInfo* first = nullptr;
  bool slowTurn = false;
  int rangedHits = 0;
  HitWatch watch(f);
  const Outcome o = Fight(f, 90, [&] {
    if (!first) first = rider.targetEnemy;
    // Once seen, it stays true, since the slow turn may be over long before the fight is.
    slowTurn = slowTurn || rider.hasSpecialRotateSpeed;
    watch.Look(f, [&](const PlayerMovement& pm) {
      // Beyond 4 units the loss cannot come from riding into the enemy.
      if (!pm.isPlayer && glm::distance(pm.transform().position(), rider.transform().position()) > 4)
        ++rangedHits;
    });
  });
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first->gameObject->name(), "near") << "an enemy within twice minDist is passed over";
  // Measured from where the rider was placed, because by now it has ridden elsewhere, while the
  // target was held still.
  EXPECT_GT(glm::distance(first->transform->position(), Vec3(0, 0, -10)), 2 * rider.weaponRanged->minDist);
  EXPECT_TRUE(slowTurn) << "an enemy nearer than minDist starts the slow turn";
  EXPECT_GT(rangedHits, 4) << "lances land from a distance, not by ramming";
  ASSERT_TRUE(o.ended);
  EXPECT_EQ(o.result, BattleResult::Win);
}

TEST(RangedBattle, AnIceDragonShootsDownAlongItsHeadingInFlightAndHits) {
  BattleFixture f;
  PlayerMovement& d = f.Spawn(FixtureKind::IceDragon, "dragon", true, {-6, 0, -8}, 0, [](PlayerMovement& pm) {
    pm.minTimeBetween_CheckFly = pm.maxTimeBetween_CheckFly = 0.5f;
  });
  // With the dragon these nine make ten on its side, the fewest with which a dragon takes off.
  // They are held still far behind, at z = -30, to stay alive.
  for (int i = 0; i < 9; ++i)
    f.Spawn(FixtureKind::FootSoldier, Name("p", i), true, {float(i) * 3 - 12, 0, -30}, 0, Still);
  // Along the flight's first two legs: the far edge, then the middle line.
  for (int i = 0; i < 8; ++i)
    f.Spawn(FixtureKind::FootSoldier, Name("e", i), false, {float(i) * -2.5f, 0, 14}, 180, Still);
  // These stand to either side of the middle line, x = 1.5 and -1.5 in turn, from z = 11 down to z
  // = 0.5.
  for (int i = 0; i < 8; ++i)
    f.Spawn(FixtureKind::FootSoldier, Name("c", i), false, {i % 2 ? 1.5f : -1.5f, 0, 11.0f - float(i) * 1.5f},
            180, Still);
  BasicPoolManager& balls = *f.Pool(RangedWeaponType::ICE_DRAGON);
  HitWatch watch(f);
  int hitsInFlight = 0, shotsInFlight = 0;
  // Starts at straight down, the steepest pitch there is, and is lowered by each shot that is
  // flatter.
  float flattest = 90;
  size_t out = 0;
  f.Begin();
  // 25 s at 50 frames a second, stepped by hand so that the pool can be counted after every frame.
  for (int k = 0; k < 25 * 50; ++k) {
    f.Frames(1);
    const bool flying = d.currentMovementState == MovementState::START_FLYING;
    watch.Look(f, [&](const PlayerMovement& pm) { hitsInFlight += flying && !pm.isPlayer; });
    size_t now = 0;
    for (const PoolData& pd : balls.list) now += pd.go->activeInHierarchy() ? 1 : 0;
    // More balls out than a frame ago means a shot. If one ball returns to the pool in the frame
    // in which another leaves it, the shot is missed, so the count can only be too low.
    if (flying && now > out) {
      ++shotsInFlight;
      EXPECT_FALSE(d.weaponRanged->fixRotationX) << "a flying dragon's shot is not levelled";
      float pitch = engine::QuatToEuler(d.weaponRanged->tempRot).x;
      // Brings angles from 0..360 to a signed pitch: 350 becomes -10, a shot above the horizon,
      // which then fails the check for 20.
      flattest = std::min(flattest, pitch > 180 ? pitch - 360 : pitch);
    }
    // Updated on the ground as well, so balls shot before take-off are not taken for shots in
    // flight.
    out = now;
  }
  EXPECT_TRUE(d.hasFlought);
  // Without shots flattest would still be 90 and the next check would pass with nothing measured.
  EXPECT_GE(shotsInFlight, 8);
  EXPECT_GT(flattest, 20.0f) << "every shot in the air points down, along the mouth";
  EXPECT_GE(hitsInFlight, 2);
}

struct TroopCase {
  FixtureKind kind;
  const char* name;
};

class EveryTroop : public ::testing::TestWithParam<TroopCase> {};

// Each ranged troop, left to its own decisions, turns its attack animation into shots that hit a
// still enemy near and far within its reach.
TEST_P(EveryTroop, ShootsAndHitsFromWithinItsReach) {
  for (float d : {7.0f, 11.0f}) {
    BattleFixture f;
    // Starts 20 degrees off the enemy, so the troop has to turn before it can hit.
    f.Spawn(GetParam().kind, "me", true, {0, 0, 0}, 20);
    PlayerMovement& e = f.Spawn(FixtureKind::FootSoldier, "e", false, {0, 0, d}, 180, [](PlayerMovement& pm) {
      Still(pm);
      // Too much health to be shot away in 4 s, so the enemy stays a target throughout and the
      // loss can be read at the end.
      pm.health = 100000;
    });
    f.Begin();
    f.Run(4.0f);
    EXPECT_GT(e.health - e.m_health, 0) << "at " << d;
  }
}

INSTANTIATE_TEST_SUITE_P(RangedBattle, EveryTroop,
                         ::testing::Values(TroopCase{FixtureKind::Archer, "Archer"},
                                           TroopCase{FixtureKind::Crossbowman, "Crossbowman"},
                                           TroopCase{FixtureKind::PistolShooter, "PistolShooter"},
                                           TroopCase{FixtureKind::Rifleman, "Rifleman"},
                                           TroopCase{FixtureKind::CannonCrew, "CannonCrew"},
                                           TroopCase{FixtureKind::CatapultCrew, "CatapultCrew"},
                                           TroopCase{FixtureKind::BallistaCrew, "BallistaCrew"},
                                           TroopCase{FixtureKind::MountedArcher, "MountedArcher"},
                                           TroopCase{FixtureKind::Mage, "Mage"},
                                           TroopCase{FixtureKind::Ninja, "Ninja"},
                                           TroopCase{FixtureKind::AxeThrower, "AxeThrower"},
                                           TroopCase{FixtureKind::Grenadier, "Grenadier"},
                                           TroopCase{FixtureKind::IceDragon, "IceDragon"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Same seed and set-up, same battle, with arrows, shields, a cannon and riders in it. A change to the
// stored value means the simulation changed; update it only when that is meant.
TEST(RangedBattle, SameSeedSameBattle) {
  // Each run builds a fresh fixture, so nothing is carried over from one battle to the next. The
  // order of the spawns is part of the set-up.
  auto run = [] {
    BattleFixture f;
    for (int i = 0; i < 5; ++i) {
      f.Spawn(FixtureKind::ShieldBearer, Name("s", i), true, {float(i) * 2.5f - 5.0f, 0, -8});
      f.Spawn(FixtureKind::Archer, Name("a", i), true, {float(i) * 2.5f - 5.0f, 0, -12});
      f.Spawn(FixtureKind::Crossbowman, Name("x", i), true, {float(i) * 2.5f - 5.0f, 0, -14});
    }
    for (int i = 0; i < 15; ++i)
      f.Spawn(FixtureKind::FootSoldier, Name("e", i), false,
              {float(i % 5) * 2.5f - 5.0f, 0, 12.0f + float(i / 5) * 2.5f}, 180);
    f.Spawn(FixtureKind::CannonCrew, "crew", true, {8, 0, -12});
    f.Spawn(FixtureKind::MountedArcher, "rider", false, {-8, 0, 18}, 180);
    f.Spawn(FixtureKind::Grenadier, "grenadier", false, {8, 0, 20}, 180);
    return Fight(f);
  };
  const Outcome a = run(), b = run();
  ASSERT_TRUE(a.ended);
  EXPECT_EQ(a.deaths, b.deaths);
  // Compares two runs of the same program, while the stored value below also catches a change from
  // one build to the next.
  EXPECT_EQ(a.hash, b.hash);
  // On failure the new hash is printed in hex, the form in which the stored value is written.
  EXPECT_EQ(a.hash, 0x172e0e3efe8cb950ull) << "now " << std::hex << a.hash;
}

}  // namespace
}  // namespace game::test
