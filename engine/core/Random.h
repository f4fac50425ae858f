#pragma once
#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

// The one seedable random source (PCG32): same seed, same sequence, on every platform.
class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);

  uint32_t NextU32();
  // Uniform in [0, 1], both ends included.
  float Value();
  // Uniform in [a, b], both ends included.
  float Range(float a, float b);
  // Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // Integer in [a, b], both ends included ("an integer from 2 to 4").
  int RangeInclusive(int a, int b);
  Vec2 InsideUnitCircle();
  Vec3 InsideUnitSphere();
  Vec3 OnUnitSphere();

  uint64_t state() const { return state_; }

 private:
  uint32_t Below(uint32_t bound);  // uniform in [0, bound), bound > 0
  uint64_t state_ = 0;
  uint64_t inc_ = 0;
};

}  // namespace engine
