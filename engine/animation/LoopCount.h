#pragma once
// How many whole passes of a looping clip lie behind a clip time, without a division on most frames.
#include <cmath>

namespace engine {

// std::floor(x / length) bit for bit, for length > 0. `last` is the caller's answer from its last
// call and is brought up to date. A unit's clip time moves on by less than a pass a frame, so that
// answer or the one after it nearly always holds; one is taken only when x lies well inside its pass
// (a relative margin of 2^-46, far beyond the rounding of the products and of the division it
// stands for), so the division could not have rounded across either end. Near an end, or after a
// jump, it divides.
inline double LoopCount(double x, double length, double& last) {
  constexpr double kMargin = 0x1p-46;
  for (double k = last; k <= last + 1; ++k) {
    const double lo = k * length, hi = (k + 1) * length;
    if (k >= 0 && x >= lo + lo * kMargin && x <= hi - hi * kMargin) {
      last = k;
      return k;
    }
  }
  last = std::floor(x / length);
  return last;
}

}  // namespace engine
