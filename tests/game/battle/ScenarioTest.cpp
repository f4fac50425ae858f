#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/HeadlessDriver.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderBackendFactory.h"
#include "engine/render/RenderSystem.h"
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

// The 20 v 20 foot-soldier battle below, hashed. A change means the simulation changed: update it
// only when that is meant, and say why in the commit.
constexpr uint64_t kFootSoldierBattle = 0xd878657fa9f6865full;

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
  EXPECT_EQ(a.hash, kFootSoldierBattle) << "now " << std::hex << a.hash;
}

// The same battle watched through the OpenGL renderer: drawing changes nothing, and the picture shows
// both sides in their colours.
TEST(Determinism, WatchingTheBattleChangesNothing) {
  BattleFixture f;
  std::string error;
  auto backend = engine::CreateRenderBackend({engine::RenderBackendKind::Offscreen, 240, 160}, &error);
  if (!backend) GTEST_SKIP() << "no GL context: " << error;
  auto& rs = f.world.GetSystem<engine::RenderSystem>();
  rs.SetBackend(std::move(backend));
  Armies(f, {FixtureKind::FootSoldier}, {FixtureKind::FootSoldier});
  for (BotInfo& info : f.infos) {
    auto& body = f.world.CreateObject("Body", info.transform.get());
    body.transform().SetLocalPosition({0, 1, 0});
    body.AddComponent<engine::MeshRenderer>(engine::Shape::Capsule, info.isPlayer
                                                                        ? engine::ColorFromBytes(0, 120, 255)
                                                                        : engine::ColorFromBytes(220, 0, 0));
  }
  auto& ground = f.world.CreateObject("Ground");
  ground.transform().SetLocalScale({8, 1, 8});
  ground.AddComponent<engine::MeshRenderer>(engine::Shape::Plane, engine::ColorFromBytes(120, 120, 110));
  f.world.CreateObject("Sun").AddComponent<engine::Light>().transform().SetEulerAngles({50, 30, 0});
  auto& cam = f.world.CreateObject("Overview");
  cam.transform().SetPosition({0, 40, -30});
  cam.transform().LookAt(engine::Vec3(0, 0, 0));
  cam.AddComponent<engine::Camera>();

  const Outcome o = Fight(f);
  ASSERT_TRUE(o.ended);
  EXPECT_EQ(o.hash, kFootSoldierBattle);

  // The last frame: the winners standing among the fallen of both sides.
  engine::Image picture;
  ASSERT_TRUE(rs.ReadPixels(picture));
  int blue = 0, red = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const auto p = picture.At(x, y);
      blue += p[2] > p[0] + 60 && p[2] > p[1];
      red += p[0] > p[1] + 80 && p[0] > p[2] + 80;
    }
  if (const char* dir = std::getenv("BRANNOCH_PICTURES"))
    picture.WritePng(std::string(dir) + "/battle_end.png");
  EXPECT_GT(blue, 40) << "blue figures";
  EXPECT_GT(red, 40) << "red figures";
}

}  // namespace
}  // namespace game::test
