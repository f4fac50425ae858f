// Colliders are placed four lanes at a time; the results must keep every bit GLM's scalar operators
// give, because the grid's sums and so whole battles follow from them. Each case compares against
// the plain scalar formulas over values that tell the difference: signs of zeros, numbers too small
// to be normal, huge ones that overflow when multiplied, infinities and NaNs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Lanes.h"
#include "engine/physics/WorldShape.h"

using namespace engine;
using engine::physics_detail::Lanes;
using engine::physics_detail::ShapeDef;
using engine::physics_detail::WorldShape;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Values picked from, ordinary ones twice as often.
const std::vector<float>& Values() {
  static const std::vector<float> v = {0.0f,  -0.0f,  1.0f, -1.0f,  0.5f,    -0.75f, 0.70710678f,
                                       0.3f,  -2.5f,  3.0f, 1e-40f, -1e-40f, 1e-20f, 1.17549435e-38f,
                                       1e20f, -3e38f, kInf, -kInf,  kNaN,    -kNaN,  0.6f,
                                       -0.8f, 0.25f,  1.5f, -0.1f,  2.0f,    0.9f,   -0.4f};
  return v;
}

// Mostly zeros of both signs: the cases where the order of additions shows.
const std::vector<float>& Zeros() {
  static const std::vector<float> v = {0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 1.0f, -1.0f, 0.5f, kInf, kNaN};
  return v;
}

struct Picker {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  int drawn = 0;
  float Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // Runs of 16 draws from each table in turn, so some cases are mostly zeros.
    const std::vector<float>& from = (drawn++ / 16) % 2 ? Zeros() : Values();
    return from[state % from.size()];
  }
  Vec3 V3() { return {Next(), Next(), Next()}; }
  Quat Q() { return Quat(Next(), Next(), Next(), Next()); }
  // A rotation turned only about the vertical, as units on flat ground are.
  Quat Yaw() { return Quat(Next(), std::copysign(0.0f, Next()), Next(), std::copysign(0.0f, Next())); }
};

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

std::string Show(const float* f, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::to_string(f[i]) + "/" + std::to_string(Bits(f[i])) + " ";
  return s;
}

// Same bits, lane by lane; a NaN matches any NaN. Which NaN comes out of an operation on two of
// them depends on which operand the compiler happens to put first (it takes + and * to commute),
// so the scalar code itself gives different ones in different builds.
::testing::AssertionResult Same(const float* got, const float* want, int n) {
  for (int i = 0; i < n; ++i)
    if (std::isnan(got[i]) != std::isnan(want[i]) || (!std::isnan(got[i]) && Bits(got[i]) != Bits(want[i])))
      return ::testing::AssertionFailure()
             << "lane " << i << ": got " << Show(got, n) << " want " << Show(want, n);
  return ::testing::AssertionSuccess();
}
::testing::AssertionResult Same(const Vec3& got, const Vec3& want) {
  return Same(&got.x, &want.x, 3);
}
::testing::AssertionResult Same(const Quat& got, const Quat& want) {
  const float g[4] = {got.w, got.x, got.y, got.z}, w[4] = {want.w, want.x, want.y, want.z};
  return Same(g, w, 4);
}

// The scalar formulas the lanes stand in for: a shape placed and bounded as it was before lanes.
WorldShape ScalarPlace(const ShapeDef& d, const Vec3& pos, const Quat& rot, const Vec3& scale) {
  const Vec3 sc = glm::abs(scale);
  WorldShape s;
  const Vec3 centre = pos + rot * (sc * d.center);
  switch (d.kind) {
    case 0:
      s.a = s.b = centre;
      s.radius = d.radius * std::max({sc.x, sc.y, sc.z});
      break;
    case 1: {
      s.radius = d.radius * std::max(sc.x, sc.z);
      const float half = std::max(0.0f, d.height * sc.y * 0.5f - s.radius);
      const Vec3 up = rot * kUp * half;
      s.a = centre - up;
      s.b = centre + up;
      break;
    }
    default:
      s.box = 1;
      s.a = centre;
      s.b = d.size * sc * 0.5f;
      s.rotation = rot;
      break;
  }
  return s;
}

Bounds ScalarBounds(const WorldShape& s) {
  if (s.box) {
    const float w = s.rotation.w, x = s.rotation.x, y = s.rotation.y, z = s.rotation.z;
    const Vec3 axis[3] = {
        {1.0f + (-(y * y) - z * z) * 2.0f, (z * w + x * y) * 2.0f, (x * z - y * w) * 2.0f},
        {(x * y - z * w) * 2.0f, 1.0f + (-(z * z) - x * x) * 2.0f, (x * w + y * z) * 2.0f},
        {(y * w + x * z) * 2.0f, (y * z - x * w) * 2.0f, 1.0f + (-(x * x) - y * y) * 2.0f},
    };
    Vec3 e{0, 0, 0};
    for (int j = 0; j < 3; ++j)
      e += Vec3{std::fabs(axis[j].x), std::fabs(axis[j].y), std::fabs(axis[j].z)} * s.b[j];
    return {s.a - e, s.a + e};
  }
  const Vec3 r{s.radius, s.radius, s.radius};
  return {glm::min(s.a, s.b) - r, glm::max(s.a, s.b) + r};
}

constexpr int kCases = 40000;

TEST(Lanes, RotateGivesGlmBits) {
  Picker pick;
  for (int i = 0; i < kCases; ++i) {
    const Quat q = (i % 2) ? pick.Q() : pick.Yaw();
    const Vec3 v = pick.V3();
    Vec3 got;
    physics_detail::Rotate(Lanes::LoadQuat(q), Lanes::Load3(v)).Store3(got);
    ASSERT_TRUE(Same(got, q * v)) << "case " << i;
  }
}

TEST(Lanes, ComposeGivesGlmBits) {
  Picker pick;
  for (int i = 0; i < kCases; ++i) {
    const Quat p = (i % 2) ? pick.Q() : pick.Yaw(), q = (i % 3) ? pick.Q() : Quat(1, 0, 0, 0);
    Quat got;
    physics_detail::Compose(Lanes::LoadQuat(p), Lanes::LoadQuat(q)).StoreQuat(got);
    ASSERT_TRUE(Same(got, p * q)) << "case " << i;
  }
}

TEST(Lanes, ElementwiseGiveGlmBits) {
  Picker pick;
  for (int i = 0; i < kCases; ++i) {
    const Vec3 a = pick.V3(), b = pick.V3();
    Vec3 abs, min, max;
    physics_detail::GlmAbs(Lanes::Load3(a)).Store3(abs);
    physics_detail::GlmMin(Lanes::Load3(a), Lanes::Load3(b)).Store3(min);
    physics_detail::GlmMax(Lanes::Load3(a), Lanes::Load3(b)).Store3(max);
    ASSERT_TRUE(Same(abs, glm::abs(a))) << "case " << i;
    ASSERT_TRUE(Same(min, glm::min(a, b))) << "case " << i;
    ASSERT_TRUE(Same(max, glm::max(a, b))) << "case " << i;
  }
}

// Every kind of shape, from ordinary placements and from the odd values above, placed in lanes
// with its bounds, and through the scalar-facing Place and ComputeBounds.
TEST(Lanes, PlacedShapesAndBoundsGiveScalarBits) {
  const struct {
    const char* name;
    ShapeDef def;
  } kinds[] = {
      {"Sphere", {0, {0, 0.5f, 0}, 0.4f, 2.0f, {1, 1, 1}}},
      {"Capsule", {1, {0, 1, 0}, 0.5f, 2.0f, {1, 1, 1}}},
      {"CapsuleShorterThanWide", {1, {0.1f, 0, -0.2f}, 0.6f, 0.5f, {1, 1, 1}}},
      {"Box", {2, {0, 0, 0}, 0.5f, 2.0f, {0.3f, 0.3f, 1.2f}}},
      {"BoxOffCentre", {2, {0.2f, -0.1f, 0.7f}, 0.5f, 2.0f, {1, 2, 3}}},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    Picker pick;
    for (int i = 0; i < kCases; ++i) {
      const Quat rot = (i % 2) ? pick.Q() : pick.Yaw();
      const Vec3 pos = pick.V3(), scale = (i % 4) ? pick.V3() : Vec3(1, 1, 1);
      const WorldShape want = ScalarPlace(k.def, pos, rot, scale);
      const Bounds wantBounds = ScalarBounds(want);
      WorldShape got;
      Lanes min, max;
      k.def.Place(Lanes::Load3(pos), Lanes::LoadQuat(rot), Lanes::Load3(scale), got, min, max);
      Bounds gotBounds;
      min.Store3(gotBounds.min);
      max.Store3(gotBounds.max);
      for (const WorldShape& s : {got, k.def.Place(pos, rot, scale)}) {
        ASSERT_TRUE(Same(s.a, want.a)) << "case " << i;
        ASSERT_TRUE(Same(s.b, want.b)) << "case " << i;
        ASSERT_TRUE(Same(s.rotation, want.rotation)) << "case " << i;
        ASSERT_TRUE(Same(&s.radius, &want.radius, 1)) << "case " << i;
        ASSERT_EQ(s.box, want.box);
      }
      ASSERT_TRUE(Same(gotBounds.min, wantBounds.min)) << "case " << i;
      ASSERT_TRUE(Same(gotBounds.max, wantBounds.max)) << "case " << i;
      const Bounds again = want.ComputeBounds();
      ASSERT_TRUE(Same(again.min, wantBounds.min)) << "case " << i;
      ASSERT_TRUE(Same(again.max, wantBounds.max)) << "case " << i;
    }
  }
}

}  // namespace
