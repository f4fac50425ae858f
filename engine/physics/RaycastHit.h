#pragma once
#include "engine/core/Math.h"

namespace engine {

class Collider;

// Where a ray met a collider.
struct RaycastHit {
  Collider* collider = nullptr;
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 0, 0};  // surface normal at the hit, facing the ray's origin side
  float distance = 0;    // along the normalised ray
};

}  // namespace engine
