/*
 * Every result derives from NextU32, which advances the 64-bit state that Seed sets up. The other
 * methods scale its output or redraw until a value fits. Because redraws consume extra numbers,
 * adding, removing or reordering calls changes what later calls return for the same seed.
 */
#include "engine/core/Random.h"

#include <cmath>

namespace engine {

void Random::Seed(uint64_t seed) {
  state_ = 0;
  // The increment must be odd for the state to run through its full period.
  inc_ = (seed << 1u) | 1u;
  NextU32();
  state_ += 0x853c49e6748fea9bULL ^ seed;
  NextU32();
}

uint32_t Random::NextU32() {
  const uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + inc_;
  const uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  const uint32_t rot = static_cast<uint32_t>(old >> 59u);
  // With rot 0 the mask turns a shift by 32, which is undefined, into a shift by 0.
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

float Random::Value() {
  // 24 bits over 2^24 - 1 steps so that both 0 and 1 can come out.
  return static_cast<float>(NextU32() >> 8) / 16777215.0f;
}

float Random::Range(float a, float b) {
  const float v = a + (b - a) * Value();
  // Rounding may step outside by one ulp; keep the promise of [a, b].
  const float lo = a < b ? a : b, hi = a < b ? b : a;
  return v < lo ? lo : (v > hi ? hi : v);
}

uint32_t Random::Below(uint32_t bound) {
  // Lemire's multiply-shift with rejection: unbiased.
  uint64_t m = static_cast<uint64_t>(NextU32()) * bound;
  uint32_t low = static_cast<uint32_t>(m);
  if (low < bound) {
    // This is 2^32 mod bound, the surplus that would favour some results: for bound 6 it is 4, so
    // low values 0 to 3 are redrawn.
    const uint32_t threshold = (0u - bound) % bound;
    while (low < threshold) {
      m = static_cast<uint64_t>(NextU32()) * bound;
      low = static_cast<uint32_t>(m);
    }
  }
  return static_cast<uint32_t>(m >> 32);
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Subtracting in 64 bits avoids int overflow when the limits are far apart.
  const uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  return static_cast<int>(static_cast<int64_t>(minInclusive) + Below(span));
}

int Random::RangeInclusive(int a, int b) {
  if (b < a) return a;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a) + 1;
  // The full int range holds 2^32 values, too many for Below's argument, so a raw draw serves as
  // the offset.
  if (span > 0xffffffffULL) return static_cast<int>(static_cast<int64_t>(a) + NextU32());
  return static_cast<int>(static_cast<int64_t>(a) + Below(static_cast<uint32_t>(span)));
}

Vec2 Random::InsideUnitCircle() {
  for (;;) {
    // Braces evaluate left to right, which fixes which draw becomes x and which y.
    Vec2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

Vec3 Random::InsideUnitSphere() {
  for (;;) {
    Vec3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

Vec3 Random::OnUnitSphere() {
  for (;;) {
    Vec3 p = InsideUnitSphere();
    const float len = std::sqrt(glm::dot(p, p));
    // Dividing by a near-zero length would magnify rounding error, so such points are redrawn.
    if (len > 1e-4f) return p / len;
  }
}

}  // namespace engine
