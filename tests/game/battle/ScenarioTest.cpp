#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/HeadlessDriver.h"
#include "game/battle/WeaponBomb.h"
#include "tests/game/battle/BattleFixture.h"
#include "tests/game/battle/BattleOutcome.h"

namespace game::test {
namespace {

using fixtures::FixtureKind;

struct Side {
  FixtureKind kind;
  float health = 0;          // 0: the fixture's own
  bool deadlyBlast = false;  // bombs that kill whatever they reach
};

// Two armies of 20 in ranks of five, 24 units apart, facing each other.
void Armies(BattleFixture& f, Side player, Side enemy) {
  auto shape = [](const Side& s) {
    return [s](PlayerMovement& pm) {
      if (s.health > 0) pm.health = s.health;
      if (s.deadlyBlast) pm.damage = 1000;
    };
  };
  for (int i = 0; i < 20; ++i)
    f.Spawn(player.kind, std::string("p").append(std::to_string(i)), true,
            {float(i % 5) * 2.5f - 5.0f, 0, -12.0f - float(i / 5) * 2.5f}, 0, shape(player));
  for (int i = 0; i < 20; ++i)
    f.Spawn(enemy.kind, std::string("e").append(std::to_string(i)), false,
            {float(i % 5) * 2.5f - 5.0f, 0, 12.0f + float(i / 5) * 2.5f}, 180, shape(enemy));
}

struct ScenarioCase {
  const char* name;
  Side player, enemy;
  BattleResult expected;
};

class Scenario : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(Scenario, FightsToAResultTwoSecondsAfterTheLastDeath) {
  BattleFixture f;
  Armies(f, GetParam().player, GetParam().enemy);
  const Outcome o = Fight(f);
  ASSERT_TRUE(o.ended);
  EXPECT_EQ(o.result, GetParam().expected);
  const int dead = o.result == BattleResult::Win ? f.gc->enemyBotsDied : f.gc->playerBotsDied;
  EXPECT_EQ(dead, 20);
  EXPECT_NEAR(o.end - o.lastDeath, 2.0f, 0.03f) << "the end waits 2 s after the last death";
  EXPECT_EQ(std::count(f.screens.calls.begin(), f.screens.calls.end(), f.screens.calls.back()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Battle, Scenario,
    ::testing::Values(ScenarioCase{"StrongerPlayersWin",
                                   {FixtureKind::FootSoldier, 200},
                                   {FixtureKind::FootSoldier},
                                   BattleResult::Win},
                      ScenarioCase{"StrongerEnemiesWin",
                                   {FixtureKind::FootSoldier},
                                   {FixtureKind::FootSoldier, 200},
                                   BattleResult::Defeat},
                      // Blows fell one unit at a time; only blasts wipe out both sides within the wait.
                      ScenarioCase{"BlastsLeaveNobody",
                                   {FixtureKind::Bomber, 0, true},
                                   {FixtureKind::Bomber, 0, true},
                                   BattleResult::Draw}),
    [](const auto& info) { return std::string(info.param.name); });

// Same seed and set-up, same battle: result, order of deaths and where everyone ended up. A change to
// the stored value means the simulation changed; update it only when that is meant.
TEST(Determinism, SameSeedSameBattle) {
  auto run = [] {
    BattleFixture f;
    Armies(f, {FixtureKind::FootSoldier}, {FixtureKind::FootSoldier});
    return Fight(f);
  };
  const Outcome a = run(), b = run();
  ASSERT_TRUE(a.ended);
  EXPECT_EQ(a.deaths, b.deaths);
  EXPECT_EQ(a.hash, b.hash);
  EXPECT_EQ(a.hash, 0xd878657fa9f6865full) << "now " << std::hex << a.hash;
}

}  // namespace
}  // namespace game::test
