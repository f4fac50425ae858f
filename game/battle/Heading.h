#pragma once
#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/core/Math.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace game {

// The yaw of a rotation in degrees, exactly QuatToEuler(q).y: the same operations, without the pitch
// and roll a turning unit never reads.
float HeadingYaw(const engine::Quat& q);

// A pure yaw turn from the cosine c and the sine s of its half angle, (c, 0, s, 0), stored whole
// with one wide store where there is one: the transform setters take a rotation by reference and load
// it whole, and a rotation built from scalar stores would make that load wait for all of them.
inline void StoreHalfAngleTurn(float c, float s, engine::Quat& out) {
#if defined(__SSE2__) && !defined(GLM_FORCE_QUAT_DATA_WXYZ)
  _mm_storeu_ps(&out.x, _mm_set_ps(c, 0.0f, s, 0.0f));  // highest lane first: w, z, y, x
#else
  out = engine::Quat(c, 0.0f, s, 0.0f);  // w first
#endif
}

// The cosine c and sine s of half of `degrees` that StoreHeadingRotation writes its turn from, as
// (c, +0, s, +0); false where it takes the products instead (below).
inline bool HeadingHalfAngle(float degrees, float& c, float& s) {
  const float half = degrees * engine::kDeg2Rad * 0.5f;
  s = std::sin(half) + 0.0f;
  c = std::cos(half);
  return std::isfinite(c) && c != 0.0f;
}
// The turn as the products give it, for the angles HeadingHalfAngle gives no half angle for.
inline void StoreHeadingProducts(float degrees, engine::Quat& out) {
  constexpr engine::Quat kZeroAngle{1.0f, 0.0f, 0.0f, 0.0f};
  out = glm::angleAxis(degrees * engine::kDeg2Rad, engine::kUp) * kZeroAngle * kZeroAngle;
}
// Exactly EulerToQuat({0, degrees, 0}), that is the yaw turn times two zero-angle turns, into `out`.
// Times the identity, every component comes out as it went in, save that a zero sum of zeros is +0:
// the pitch and roll parts, and the yaw part at a zero angle (adding +0 does just that). So the turn
// is written straight from its sine and cosine, without the two products that each cost a quaternion
// multiply on every turn of every unit. A non-finite angle (or a zero cosine, which no float angle
// gives) takes the products, which carry its NaNs as they always did.
inline void StoreHeadingRotation(float degrees, engine::Quat& out) {
  float c, s;
  if (HeadingHalfAngle(degrees, c, s))
    StoreHalfAngleTurn(c, s, out);
  else
    StoreHeadingProducts(degrees, out);
}

// The turn StoreHalfAngleTurn(c, s) as glm::normalize leaves it (or as it is when its squared length
// is exactly one, as Transform keeps it), for finite c and s. Its two zero parts add nothing to the
// squared length in any order of glm's sums, and stay +0 under the scaling: only c and s are worked.
inline void StoreNormalizedHalfAngleTurn(float c, float s, engine::Quat& out) {
  const float d = c * c + s * s;
  if (d != 1.0f) {
    const float len = std::sqrt(d);
    if (len <= 0.0f) {
      c = 1.0f, s = 0.0f;  // glm's answer for a zero length
    } else {
      const float k = 1.0f / len;
      c *= k, s *= k;
    }
  }
  StoreHalfAngleTurn(c, s, out);
}

// rot * kForward and rot * kRight, exactly as glm works them out. A troop's heading is a pure yaw,
// (w, +0, y, +0): then every product with a zero part is a zero of known sign, each sum with such a
// zero is its other term, and the two vectors come out as (2yw, +0, 1 - 2yy) and (1 - 2yy, +0, -2yw),
// with the very roundings of the full products. That holds while yw and yy are normal floats (no
// product with a nonzero part comes out zero) and nothing is infinite or NaN; else the full products.
inline void YawAxes(const engine::Quat& rot, engine::Vec3& fwd, engine::Vec3& right) {
  const float y = rot.y, w = rot.w;
  const bool zeroSides = std::bit_cast<uint32_t>(rot.x) == 0 && std::bit_cast<uint32_t>(rot.z) == 0;
  const float ay = std::abs(y), aw = std::abs(w);
  if (zeroSides && ay >= 1e-18f && ay <= 1e18f && aw >= 1e-18f && aw <= 1e18f) {
    const float a = (y * w) * 2.0f;
    const float b = 1.0f - (y * y) * 2.0f;
    fwd = {a, 0.0f, b};
    right = {b, 0.0f, -a};
    return;
  }
  fwd = rot * engine::kForward;
  right = rot * engine::kRight;
}

// The facing test of a turning unit, dot(fwd, to / |to|) >= cone for a cone in (0, 1), with the very
// outcome of that expression, but without its root and divisions wherever the squared form,
// dot(fwd, to)^2 against cone^2 |to|^2, is clearly to one side: the two agree to a few parts in ten
// million, and the margin is a hundred times that. Near the edge, and for lengths or forwards out of
// the range the error bound holds for (and NaNs), the expression is evaluated as written.
inline bool Faces(const engine::Vec3& fwd, const engine::Vec3& to, float cone) {
  constexpr float kMargin = 1e-4f;
  const float ll = glm::dot(to, to);
  const float ff = glm::dot(fwd, fwd);
  if (ll >= 1e-30f && ll <= 1e30f && ff >= 0.98f && ff <= 1.02f) {
    const float d = glm::dot(fwd, to);
    if (d <= 0.0f) return false;
    const float dd = d * d;
    const float hi = cone + kMargin, lo = cone - kMargin;
    if (dd >= hi * hi * ll) return true;
    if (dd <= lo * lo * ll) return false;
  }
  const float len = glm::length(to);
  return len > 0.0f && glm::dot(fwd, to / len) >= cone;
}

}  // namespace game
