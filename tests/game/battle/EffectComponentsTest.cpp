// Kept apart from the battle fixture: the render and physics layers each name a box type Bounds.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/HeadlessDriver.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/battle/Pistol_RenderClose.h"
#include "game/battle/RandomRotate.h"
#include "game/battle/Rotator.h"
#include "game/battle/TextureAnim.h"

namespace game::test {
namespace {

using engine::Vec3;

// The yaw of 90 degrees sets the object's own x axis apart from the world's: a spin about the
// world axis would swing the right vector and fail.
TEST(Rotator, SpinsAboutItsOwnXAxisAndStartsOverWhenShownAgain) {
  engine::World world(1);
  auto& go = world.CreateObject("wheel");
  go.transform().SetLocalEulerAngles({0, 90, 0});
  const engine::Quat start = go.transform().localRotation();
  auto& r = go.AddComponent<Rotator>();
  r.speed = 45;
  // 50 steps of 0.02 s make one second, so a speed of 45 gives 45 degrees.
  engine::HeadlessDriver(world, 0.02f).Step(50);
  EXPECT_NEAR(engine::Angle(go.transform().forward(), start * engine::kForward), 45, 0.01f);
  EXPECT_NEAR(glm::dot(go.transform().right(), start * engine::kRight), 1, 1e-5f) << "the axle stays put";
  go.SetActive(false);
  go.SetActive(true);
  // A quaternion and its negative are the same rotation, hence the absolute value.
  EXPECT_NEAR(std::abs(glm::dot(go.transform().localRotation(), start)), 1, 1e-6f);
}

TEST(RandomRotate, HeadsForANewRandomGoalEverySecondAndReachesIt) {
  engine::World world(5);
  auto& go = world.CreateObject("gem");
  auto& r = go.AddComponent<RandomRotate>();
  engine::HeadlessDriver d(world, 0.02f);
  d.Step(1);
  const engine::Quat first = r.rotTarget;
  d.Step(40);  // the blend factor grows by a frame's time each frame: there within the second
  EXPECT_NEAR(std::abs(glm::dot(go.transform().rotation(), first)), 1, 1e-4f);
  // 1 + 40 + 15 frames of 0.02 s come to 1.12 s, just past the first change of goal.
  d.Step(15);
  EXPECT_LT(std::abs(glm::dot(r.rotTarget, first)), 0.9999f) << "a new goal after a second";
  EXPECT_LT(r.lerpCounter, 16);
}

TEST(RandomRotate, GoalsCoverEveryOrientationEvenly) {
  engine::Random rng(11);
  Vec3 mean(0.0f);
  const int n = 4000;
  // Evenly spread unit vectors nearly cancel: the mean of 4000 has a length of about 1/sqrt(4000)
  // = 0.016, well under the limit, while a favoured heading would push it up.
  for (int i = 0; i < n; ++i) mean += RandomRotate::RandomRotation(rng) * engine::kForward;
  EXPECT_LT(glm::length(mean / float(n)), 0.05f) << "no preferred heading";
}

TEST(Pistol_RenderClose, TheMeshStaysHiddenWhateverSwitchesItOn) {
  engine::World world(1);
  auto& go = world.CreateObject("pistol");
  auto& mesh = go.AddComponent<engine::MeshRenderer>();
  go.AddComponent<Pistol_RenderClose>().renderer = mesh;
  engine::HeadlessDriver d(world, 0.02f);
  d.Step(1);
  EXPECT_FALSE(mesh.enabled());
  // Hiding the mesh once at the start would not be enough: it is switched on again here and must
  // be off after the next frame.
  mesh.SetEnabled(true);
  d.Step(1);
  EXPECT_FALSE(mesh.enabled());
}

TEST(TextureAnim, ScrollsWithTheGameClock) {
  engine::World world(1);
  auto& go = world.CreateObject("lava");
  auto& mesh = go.AddComponent<engine::MeshRenderer>();
  go.AddComponent<TextureAnim>().scrollSpeed = {0.5f, -0.25f};
  engine::HeadlessDriver(world, 0.02f).RunFor(2.0f);
  // The expected offset uses the clock's own reading, not 2.0, so rounding in the number of frames
  // run does not matter.
  const float t = world.time().time();
  EXPECT_NEAR(mesh.mainTextureOffset.x, 0.5f * t, 1e-5f);
  EXPECT_NEAR(mesh.mainTextureOffset.y, -0.25f * t, 1e-5f);
}

}  // namespace
}  // namespace game::test
