#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>

#include "engine/core/Math.h"
#include "game/battle/Heading.h"

namespace game {
namespace {

// Turning reads the yaw alone; it must be the very float the full conversion gives, or battles change.
TEST(Heading, YawIsExactlyTheEulerYaw) {
  struct Case {
    const char* name;
    engine::Quat q;
  };
  const Case cases[] = {
      {"Identity", {1, 0, 0, 0}},
      {"QuarterTurn", engine::EulerToQuat({0, 90, 0})},
      {"HalfTurn", engine::EulerToQuat({0, 180, 0})},
      {"JustBelowAFullTurn", engine::EulerToQuat({0, 359.99995f, 0})},
      {"NegativeYaw", engine::EulerToQuat({0, -37.5f, 0})},
      {"PitchedAndRolled", engine::EulerToQuat({30, 120, -15})},
      {"StraightUp", engine::EulerToQuat({90, 45, 0})},
      {"StraightDown", engine::EulerToQuat({-90, 200, 10})},
      {"NotNormalised", {2, 0, 0.5f, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::bit_cast<uint32_t>(HeadingYaw(c.q)), std::bit_cast<uint32_t>(engine::QuatToEuler(c.q).y))
        << c.name;

  std::mt19937 rng(5);
  std::uniform_real_distribution<float> deg(-360.0f, 360.0f);
  for (int i = 0; i < 2000; ++i) {
    const engine::Quat q = engine::EulerToQuat({deg(rng) / 8.0f, deg(rng), deg(rng) / 8.0f});
    ASSERT_EQ(std::bit_cast<uint32_t>(HeadingYaw(q)), std::bit_cast<uint32_t>(engine::QuatToEuler(q).y)) << i;
  }
}

// Every turn writes this rotation; any bit that differs from the full conversion changes battles.
TEST(Heading, RotationIsExactlyTheEulerRotation) {
  auto same = [](const engine::Quat& a, const engine::Quat& b) {
    for (int i = 0; i < 4; ++i)
      if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i])) return false;
    return true;
  };
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float cases[] = {0.0f,    -0.0f,  90.0f,   180.0f, -180.0f, 359.99995f,
                         360.0f,  540.0f, -540.0f, 720.5f, -37.5f,  1e-30f,
                         -1e-45f, 1e6f,   -3e38f,  kInf,   -kInf,   std::numeric_limits<float>::quiet_NaN()};
  for (const float d : cases) EXPECT_TRUE(same(HeadingRotation(d), engine::EulerToQuat({0, d, 0}))) << d;

  std::mt19937 rng(9);
  std::uniform_real_distribution<float> deg(-720.0f, 720.0f);
  std::uniform_real_distribution<float> far(-1e7f, 1e7f);
  for (int i = 0; i < 5000; ++i) {
    const float d = deg(rng);
    ASSERT_TRUE(same(HeadingRotation(d), engine::EulerToQuat({0, d, 0}))) << d;
    const float f = far(rng);
    ASSERT_TRUE(same(HeadingRotation(f), engine::EulerToQuat({0, f, 0}))) << f;
  }
}

}  // namespace
}  // namespace game
