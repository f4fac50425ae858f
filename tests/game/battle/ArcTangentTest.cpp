#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "game/battle/ArcTangent.h"

namespace game {
namespace {

// The same float, or both NaN (their payloads are the library's business).
bool Same(float a, float b) {
  return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b) || (std::isnan(a) && std::isnan(b));
}

float Bits(uint32_t b) {
  return std::bit_cast<float>(b);
}

// Every snap to face an aim turns by this arc tangent: any bit that differs from the library's
// changes battles.
TEST(ArcTangent, IsExactlyTheLibrarys) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kTiny = std::numeric_limits<float>::denorm_min();
  struct Case {
    const char* name;
    float y, x;
  };
  const Case cases[] = {
      {"AlongZ", 0.0f, 1.0f},
      {"AlongX", 1.0f, 0.0f},
      {"Behind", 0.0f, -1.0f},
      {"BehindNegZero", -0.0f, -1.0f},
      {"ZeroZero", 0.0f, 0.0f},
      {"NegZeros", -0.0f, -0.0f},
      {"FirstQuarter", 0.3f, 2.5f},
      {"SecondQuarter", 0.3f, -2.5f},
      {"ThirdQuarter", -0.3f, -2.5f},
      {"FourthQuarter", -0.3f, 2.5f},
      {"XIsOne", 0.7f, 1.0f},
      {"XIsMinusOne", 0.7f, -1.0f},
      {"Diagonal", 1.0f, 1.0001f},
      {"HugeRatio", 1e30f, 1e-30f},
      {"TinyRatioAhead", 1e-30f, 1e30f},
      {"TinyRatioBehind", 1e-30f, -1e30f},
      {"Subnormals", kTiny, 3.0f * kTiny},
      {"SubnormalOverOne", kTiny, 0.5f},
      {"InfY", kInf, 2.0f},
      {"InfX", 2.0f, -kInf},
      {"InfBoth", -kInf, kInf},
      {"NaNY", kNaN, 1.5f},
      {"NaNX", 1.5f, kNaN},
      {"Largest", 3e38f, -2e38f},
  };
  for (const Case& c : cases) EXPECT_TRUE(Same(ArcTangent2(c.y, c.x), std::atan2(c.y, c.x))) << c.name;

  // The edges of the argument reduction (7/16, 11/16, 19/16, 39/16, 2^25, 2^-29) and of the ratios
  // divided out (2^60 either way), each with its neighbours.
  const float edges[] = {0.4375f, 0.6875f, 1.1875f, 2.4375f, 33554432.0f, 1.8626451e-9f};
  for (const float e : edges)
    for (const float t : {std::nextafter(e, 0.0f), e, std::nextafter(e, kInf)}) {
      EXPECT_TRUE(Same(ArcTangent2(t, 1.5f), std::atan2(t, 1.5f))) << t;
      EXPECT_TRUE(Same(ArcTangent2(-1.5f, t), std::atan2(-1.5f, t))) << t;
      EXPECT_TRUE(Same(arc_tangent_detail::NonNegative(t), std::atan(t))) << t;
    }
  for (int d = 58; d <= 62; ++d)
    for (const float s : {1.0f, -1.0f}) {
      const float big = std::ldexp(1.25f, d), small = std::ldexp(1.25f, -d);
      EXPECT_TRUE(Same(ArcTangent2(big, s), std::atan2(big, s))) << d;
      EXPECT_TRUE(Same(ArcTangent2(small * s, s * 3.0f), std::atan2(small * s, s * 3.0f))) << d;
      EXPECT_TRUE(Same(ArcTangent2(s, big), std::atan2(s, big))) << d;
      EXPECT_TRUE(Same(ArcTangent2(s, -big), std::atan2(s, -big))) << d;
    }

  // Directions of every length a battle meets, and a spread of the one-argument form.
  std::mt19937_64 rng(11);
  for (int i = 0; i < 200000; ++i) {
    const uint64_t r = rng();
    auto pick = [](uint32_t b) { return Bits((b & 0x807fffffu) | ((0x60u + ((b >> 23) & 0x3f)) << 23)); };
    const float y = pick(static_cast<uint32_t>(r)), x = pick(static_cast<uint32_t>(r >> 32));
    ASSERT_TRUE(Same(ArcTangent2(y, x), std::atan2(y, x))) << y << " " << x;
  }
  for (uint32_t b = 0; b < 0x7f800000u; b += 9973) {
    const float t = Bits(b);
    ASSERT_TRUE(Same(arc_tangent_detail::NonNegative(t), std::atan(t))) << t;
  }
}

}  // namespace
}  // namespace game
