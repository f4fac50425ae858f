/*
 * Flies a dragon in a running battle and checks the flight from take-off to landing, and what a
 * reset does to it in mid-air. Sky sets up both armies and begins the battle; the tests then step
 * the world and watch the dragon's movement state enter and leave START_FLYING. Around those
 * changes they check its invincibility, its collider, the controller's answer about flying troops
 * and the flag that limits it to one flight.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/physics/Collider.h"
#include "game/battle/FlyAnimation.h"
#include "tests/game/battle/BattleFixture.h"

namespace game::test {
namespace {

using fixtures::FixtureKind;

// A fire dragon with nine comrades against ten enemies, all far apart and still except the dragon.
struct Sky {
  BattleFixture f;
  PlayerMovement* dragon = nullptr;
  Sky() {
    auto still = [](PlayerMovement& pm) { pm.stay = true; };
    // Equal bounds fix the time between fly checks at 0.5 s, so the take-off comes early in the
    // test.
    dragon = &f.Spawn(FixtureKind::FireDragon, "dragon", true, {-6, 0, -8}, 0, [](PlayerMovement& pm) {
      pm.minTimeBetween_CheckFly = pm.maxTimeBetween_CheckFly = 0.5f;
    });
    for (int i = 0; i < 9; ++i)
      f.Spawn(FixtureKind::FootSoldier, std::string("p").append(std::to_string(i)), true,
              {float(i) * 3 - 12, 0, -30}, 0, still);
    for (int i = 0; i < 10; ++i)
      f.Spawn(FixtureKind::FootSoldier, std::string("e").append(std::to_string(i)), false,
              {float(i) * 3 - 12, 0, 30}, 180, still);
    f.Begin();
  }
};

TEST(Flight, TheDragonTakesOffFliesTheWholeFieldAndLands) {
  Sky s;
  PlayerMovement& d = *s.dragon;
  float takeOff = -1, landing = -1;
  engine::Vec3 from{};
  // The start value is larger than any distance on this field, so the first measurement replaces
  // it.
  std::array<float, 4> closest{1e9f, 1e9f, 1e9f, 1e9f};  // nearest approach to each way point
  // The cap is 2000 frames of 0.02 s, or 40 s: a dragon that never flies or never lands fails the
  // assertions below instead of looping forever.
  for (int i = 0; i < 40 * 50 && landing < 0; ++i) {
    s.f.Frames(1);
    const float now = s.f.world.time().time();
    const bool flying = d.currentMovementState == MovementState::START_FLYING;
    if (flying && takeOff < 0) {
      takeOff = now;
      from = d.flyAnimation->startPos;
      EXPECT_TRUE(d.invincible);
      EXPECT_FALSE(d.thisCollider->enabled()) << "no body while in the air";
      EXPECT_TRUE(s.f.gc->HasFlyingTroop(true));
    }
    // Only a change seen after the take-off counts as a landing; the time on the ground before it
    // does not.
    if (takeOff >= 0 && !flying) landing = now;
    if (takeOff >= 0)
      for (int k = 0; k < 4; ++k)
        closest[k] = std::min(closest[k], glm::distance(d.transform().position(), d.flyAnimation->points[k]));
  }
  ASSERT_GE(takeOff, 0) << "ten on its side and nobody else in the air: it flies";
  ASSERT_GE(landing, 0);
  // Both times are read once a frame, so the flight can look one 0.02 s frame shorter than it was;
  // the extra 0.001 covers rounding.
  EXPECT_GE(landing - takeOff, 10.0f - 0.021f) << "at least 10 s, seen to the frame";
  // Its way points reach the flight's extent: x = ±20, height 5, z = ±15.
  const auto& pts = d.flyAnimation->points;
  EXPECT_EQ(std::max({std::abs(pts[0].x), std::abs(pts[1].x), std::abs(pts[2].x)}), 20.0f);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(pts[k].y, 5.0f);
  // The fourth point is left out because it is the take-off position, not part of the extent.
  EXPECT_TRUE(std::any_of(pts.begin(), pts.begin() + 3, [](const engine::Vec3& p) { return p.z == 15; }));
  EXPECT_TRUE(std::any_of(pts.begin(), pts.begin() + 3, [](const engine::Vec3& p) { return p.z == -15; }));
  for (int k = 0; k < 4; ++k) EXPECT_LT(closest[k], 0.3f) << "passes way point " << k;
  EXPECT_EQ(pts[3], from) << "and comes back to where it took off";
  EXPECT_FALSE(d.invincible);
  EXPECT_TRUE(d.thisCollider->enabled());
  EXPECT_FALSE(s.f.gc->HasFlyingTroop(true));
  EXPECT_TRUE(d.hasFlought) << "once per battle";
}

TEST(Flight, AResetDuringTheFlightLandsTheDragon) {
  Sky s;
  PlayerMovement& d = *s.dragon;
  ASSERT_TRUE(s.f.world.time().time() >= 0);
  for (int i = 0; i < 10 * 50 && d.currentMovementState != MovementState::START_FLYING; ++i) s.f.Frames(1);
  ASSERT_EQ(d.currentMovementState, MovementState::START_FLYING);
  // A flight lasts at least 10 s, so after 3 s the reset still catches the dragon in the air.
  s.f.Run(3.0f);
  s.f.gc->Reset();
  EXPECT_EQ(d.currentMovementState, MovementState::IDLE);
  EXPECT_FALSE(d.invincible);
  EXPECT_FALSE(d.hasFlought) << "it may fly again next battle";
  EXPECT_FALSE(s.f.gc->HasFlyingTroop(true));
  // A reset switches the units off; the dragon is shown again so that a leftover flight would have
  // the chance to move it.
  d.gameObject().SetActive(true);
  s.f.Frames(1);
  const engine::Vec3 after = d.transform().position();
  EXPECT_EQ(after.y, 0) << "on the ground again";
  s.f.Run(2.0f);
  EXPECT_EQ(d.transform().position(), after) << "the flight path no longer moves it";
  EXPECT_TRUE(d.thisCollider->enabled());
}

}  // namespace
}  // namespace game::test
