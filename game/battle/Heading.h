#pragma once
#include <cmath>

#include "engine/core/Math.h"

namespace game {

// The yaw of a rotation in degrees, exactly QuatToEuler(q).y: the same operations, without the pitch
// and roll a turning unit never reads.
float HeadingYaw(const engine::Quat& q);

// Exactly EulerToQuat({0, degrees, 0}), that is the yaw turn times two zero-angle turns. Times the
// identity, every component comes out as it went in, save that a zero sum of zeros is +0: the pitch
// and roll parts, and the yaw part at a zero angle. So the turn is written straight from its sine
// and cosine, without the two products that each cost a quaternion multiply on every turn of every
// unit. A non-finite angle (or a zero cosine, which
// no float angle gives) takes the products, which carry its NaNs as they always did.
inline engine::Quat HeadingRotation(float degrees) {
  const float half = degrees * engine::kDeg2Rad * 0.5f;
  const float s = std::sin(half);
  const float c = std::cos(half);
  if (std::isfinite(c) && c != 0.0f) return {c, 0.0f, s == 0.0f ? 0.0f : s, 0.0f};  // w first
  constexpr engine::Quat kZeroAngle{1.0f, 0.0f, 0.0f, 0.0f};
  return glm::angleAxis(degrees * engine::kDeg2Rad, engine::kUp) * kZeroAngle * kZeroAngle;
}

}  // namespace game
