#pragma once
// Euler degrees to a rotation without library trigonometry: the animator turns a dozen bones per
// unit every frame, and three sincos calls per bone were most of its arithmetic.
#include "engine/core/Math.h"

namespace engine {

namespace fast_euler_detail {

// sin and cos of x radians. Reduced to [-pi/4, pi/4] by quarter turns (the quarter turn split in two
// so the reduction stays exact for angles of many turns), then minimax polynomials good to float
// precision.
inline void SinCos(float x, float& s, float& c) {
  constexpr float kTwoOverPi = 0.636619772367581f;
  constexpr float kHalfPiHi = 1.5707963705062866f;
  constexpr float kHalfPiLo = -4.371139000186241e-08f;
  // Round to nearest by truncation (an inline conversion, unlike the library rounding calls).
  const int quarter = static_cast<int>(x * kTwoOverPi + (x >= 0 ? 0.5f : -0.5f));
  const float k = static_cast<float>(quarter);
  const float r = (x - k * kHalfPiHi) - k * kHalfPiLo;
  const float r2 = r * r;
  const float sr = r + r * r2 * (-1.6666654611e-1f + r2 * (8.3321608736e-3f + r2 * -1.9515295891e-4f));
  const float cr =
      1.0f - 0.5f * r2 +
      r2 * r2 * (4.166664568298827e-2f + r2 * (-1.388731625493765e-3f + r2 * 2.443315711809948e-5f));
  switch (quarter & 3) {
    case 0:
      s = sr, c = cr;
      break;
    case 1:
      s = cr, c = -sr;
      break;
    case 2:
      s = -sr, c = -cr;
      break;
    default:
      s = -cr, c = sr;
      break;
  }
}

}  // namespace fast_euler_detail

// The same rotation as EulerToQuat (y, then x, then z: q = qy * qx * qz), to float precision.
inline Quat FastEulerToQuat(const Vec3& degrees) {
  constexpr float kHalfDeg2Rad = kDeg2Rad * 0.5f;
  float sx, cx, sy, cy, sz, cz;
  fast_euler_detail::SinCos(degrees.x * kHalfDeg2Rad, sx, cx);
  fast_euler_detail::SinCos(degrees.y * kHalfDeg2Rad, sy, cy);
  fast_euler_detail::SinCos(degrees.z * kHalfDeg2Rad, sz, cz);
  // qy * qx = (cy cx, cy sx, cx sy, -sx sy), then times qz.
  return Quat(cy * cx * cz + sx * sy * sz,   // w
              cy * sx * cz + cx * sy * sz,   // x
              cx * sy * cz - cy * sx * sz,   // y
              cy * cx * sz - sx * sy * cz);  // z
}

}  // namespace engine
