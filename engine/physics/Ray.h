#pragma once
#include "engine/core/Math.h"

namespace engine {

// A half-line. The direction need not be normalised; queries normalise it.
struct Ray {
  Vec3 origin{0, 0, 0};
  Vec3 direction{0, 0, 1};
  Vec3 GetPoint(float distance) const { return origin + glm::normalize(direction) * distance; }
};

}  // namespace engine
