#include <gtest/gtest.h>

#include <bit>
#include <cmath>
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
  auto stored = [](float d) {
    engine::Quat q{7, 7, 7, 7};
    StoreHeadingRotation(d, q);
    return q;
  };
  for (const float d : cases) EXPECT_TRUE(same(stored(d), engine::EulerToQuat({0, d, 0}))) << d;

  std::mt19937 rng(9);
  std::uniform_real_distribution<float> deg(-720.0f, 720.0f);
  std::uniform_real_distribution<float> far(-1e7f, 1e7f);
  for (int i = 0; i < 5000; ++i) {
    const float d = deg(rng);
    ASSERT_TRUE(same(stored(d), engine::EulerToQuat({0, d, 0}))) << d;
    const float f = far(rng);
    ASSERT_TRUE(same(stored(f), engine::EulerToQuat({0, f, 0}))) << f;
  }
}

// A troop under an unturned container stores its turn normalised from the half angle alone: that
// must be what a transform makes of the whole turn, bit for bit, wherever the half angle is given.
TEST(Heading, NormalizedTurnIsExactlyTheStoredTurn) {
  auto same = [](const engine::Quat& a, const engine::Quat& b) {
    for (int i = 0; i < 4; ++i)
      if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i])) return false;
    return true;
  };
  // What Transform::SetLocalRotation keeps of q.
  auto kept = [](const engine::Quat& q) { return glm::dot(q, q) == 1.0f ? q : glm::normalize(q); };
  auto check = [&](float d) {
    engine::Quat whole;
    StoreHeadingRotation(d, whole);
    float c = 7, s = 7;
    if (!HeadingHalfAngle(d, c, s))
      return std::isfinite(d) ? ::testing::AssertionFailure() << "finite" : ::testing::AssertionSuccess();
    engine::Quat turn{7, 7, 7, 7};
    StoreNormalizedHalfAngleTurn(c, s, turn);
    if (!same(turn, kept(whole))) return ::testing::AssertionFailure() << "differs";
    return ::testing::AssertionSuccess();
  };
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float cases[] = {0.0f,   -0.0f,  90.0f,  180.0f, -180.0f, 359.99995f, 360.0f, 540.0f, -540.0f,
                         720.5f, -37.5f, 1e-30f, 1e6f,   -3e38f,  kInf,       -kInf,  kNaN};
  for (const float d : cases) EXPECT_TRUE(check(d)) << d;
  std::mt19937 rng(13);
  std::uniform_real_distribution<float> deg(-720.0f, 720.0f);
  std::uniform_real_distribution<float> far(-1e7f, 1e7f);
  int renormalised = 0;
  for (int i = 0; i < 20000; ++i) {
    const float d = i % 2 ? deg(rng) : far(rng);
    ASSERT_TRUE(check(d)) << d;
    float c, s;
    HeadingHalfAngle(d, c, s);
    renormalised += c * c + s * s != 1.0f;
  }
  EXPECT_GT(renormalised, 1000);  // both ways are taken
  EXPECT_LT(renormalised, 19000);
}

// The facing test decides between snapping and turning on every step of every unit: the shortcut
// must give the outcome of the expression as written for every input, above all at the edge.
TEST(Heading, FacingTestIsExactlyTheWrittenTest) {
  constexpr float kCone = 0.99f;
  auto written = [](const engine::Vec3& fwd, const engine::Vec3& to) {
    const float len = glm::length(to);
    return len > 0.0f && glm::dot(fwd, to / len) >= kCone;
  };
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const engine::Vec3 ahead{0, 0, 1};
  struct Case {
    const char* name;
    engine::Vec3 fwd, to;
  };
  const Case cases[] = {
      {"StraightAhead", ahead, {0, 0, 5}},
      {"Behind", ahead, {0, 0, -5}},
      {"Sideways", ahead, {3, 0, 0}},
      {"OnTheSpot", ahead, {0, 0, 0}},
      {"NegativeZeros", ahead, {-0.0f, -0.0f, -0.0f}},
      {"Tiny", ahead, {1e-20f, 0, 1e-20f}},
      {"Denormal", ahead, {0, 0, 1e-40f}},
      {"Huge", ahead, {1e18f, 0, 1e19f}},
      {"Overflowing", ahead, {3e38f, 0, 3e38f}},
      {"Infinite", ahead, {0, 0, kInf}},
      {"NaNAim", ahead, {nan, 0, 1}},
      {"NaNForward", {nan, 0, 1}, {0, 0, 1}},
      {"LongForward", {0, 0, 2}, {0.3f, 0, 1}},
      {"ZeroForward", {0, 0, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(Faces(c.fwd, c.to, kCone), written(c.fwd, c.to)) << c.name;

  // Random headings and aims at all distances, and aims crowded onto the cone's edge, where only
  // the last bits of the written form decide.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> angle(-3.1415926f, 3.1415926f);
  std::uniform_real_distribution<float> logDist(-6.0f, 6.0f);
  std::uniform_real_distribution<float> nearEdge(-2e-4f, 2e-4f);
  const float edge = std::acos(kCone);
  for (int i = 0; i < 200000; ++i) {
    const float h = angle(rng);
    const engine::Vec3 fwd = engine::EulerToQuat({0, h * engine::kRad2Deg, 0}) * engine::kForward;
    const float off = (i % 2 ? edge + nearEdge(rng) : angle(rng)) * (i % 4 < 2 ? 1.0f : -1.0f);
    const float r = std::pow(10.0f, logDist(rng));
    const engine::Vec3 to{r * std::sin(h + off), 0.0f, r * std::cos(h + off)};
    ASSERT_EQ(Faces(fwd, to, kCone), written(fwd, to)) << i;
  }
}

// Every troop's move and turn read these two vectors: they must be the very floats of the full
// products, or battles change.
TEST(Heading, YawAxesAreExactlyTheRotatedAxes) {
  auto same = [](const engine::Vec3& a, const engine::Vec3& b) {
    for (int i = 0; i < 3; ++i)
      if (!(std::isnan(a[i]) && std::isnan(b[i])) &&
          std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i]))
        return false;
    return true;
  };
  auto check = [&](const engine::Quat& q) {
    engine::Vec3 fwd, right;
    YawAxes(q, fwd, right);
    return same(fwd, q * engine::kForward) && same(right, q * engine::kRight);
  };
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    engine::Quat q;  // w, x, y, z
  };
  const Case cases[] = {
      {"Identity", {1, 0, 0, 0}},
      {"HalfTurn", {0, 0, 1, 0}},
      {"NegativeHalfAngle", {-0.6f, 0, 0.8f, 0}},
      {"NegativeSine", {0.8f, 0, -0.6f, 0}},
      {"NegativeZeroYaw", {1, 0, -0.0f, 0}},
      {"NegativeZeroSide", {0.8f, -0.0f, 0.6f, 0}},
      {"NegativeZeroOtherSide", {0.8f, 0, 0.6f, -0.0f}},
      {"TinySine", {1, 0, 1e-20f, 0}},
      {"TinyCosine", {1e-20f, 0, 1, 0}},
      {"DenormalSine", {1, 0, 1e-40f, 0}},
      {"JustNormalProducts", {1, 0, 1.1e-18f, 0}},
      {"HugeSine", {1, 0, 1e19f, 0}},
      {"NotNormalised", {2, 0, 0.5f, 0}},
      {"Pitched", {0.9f, 0.1f, 0.4f, 0}},
      {"Rolled", {0.9f, 0, 0.4f, 0.1f}},
      {"InfiniteSine", {1, 0, kInf, 0}},
      {"InfiniteCosine", {kInf, 0, 0.5f, 0}},
      {"NaNSine", {1, 0, nan, 0}},
      {"NaNCosine", {nan, 0, 0.5f, 0}},
      {"NaNSide", {0.8f, nan, 0.6f, 0}},
  };
  for (const Case& c : cases) EXPECT_TRUE(check(c.q)) << c.name;

  // Headings as turns store them, and as a troop reads them back under its unturned container.
  std::mt19937 rng(13);
  std::uniform_real_distribution<float> deg(-720.0f, 720.0f);
  const engine::Quat container{1, 0, 0, 0};
  for (int i = 0; i < 20000; ++i) {
    engine::Quat q;
    StoreHeadingRotation(deg(rng), q);
    ASSERT_TRUE(check(q)) << i;
    ASSERT_TRUE(check(container * q)) << i;
  }
}

}  // namespace
}  // namespace game
