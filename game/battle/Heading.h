#pragma once
#include "engine/core/Math.h"

namespace game {

// The yaw of a rotation in degrees, exactly QuatToEuler(q).y: the same operations, without the pitch
// and roll a turning unit never reads.
float HeadingYaw(const engine::Quat& q);

}  // namespace game
