#pragma once
#include "engine/core/Math.h"

namespace game {

// The yaw of a rotation in degrees, exactly QuatToEuler(q).y: the same operations, without the pitch
// and roll a turning unit never reads.
float HeadingYaw(const engine::Quat& q);

// Exactly EulerToQuat({0, degrees, 0}): the same products, with the pitch and roll factors written
// as the identities that a zero angle makes of them, instead of a sine and cosine of zero each on
// every turn of every unit. The products by them stay: they settle the signs of zeros.
inline engine::Quat HeadingRotation(float degrees) {
  constexpr engine::Quat kZeroAngle{1.0f, 0.0f, 0.0f, 0.0f};  // w first
  return glm::angleAxis(degrees * engine::kDeg2Rad, engine::kUp) * kZeroAngle * kZeroAngle;
}

}  // namespace game
