#include "game/battle/Heading.h"

#include <cmath>

#include "game/battle/ArcTangent.h"

namespace game {

float HeadingYaw(const engine::Quat& q) {
  // A rotation of exactly unit length, as three in four headings are, comes back from glm::normalize
  // unchanged (divided by the root of one): the root and the division are left out for it.
  const glm::mat3 m = glm::mat3_cast(glm::dot(q, q) == 1.0f ? q : glm::normalize(q));
  const float sx = glm::clamp(-m[2][1], -1.0f, 1.0f);
  const float y = std::abs(sx) < 0.9999995f ? ArcTangent2(m[2][0], m[2][2]) : ArcTangent2(-m[0][2], m[0][0]);
  float deg = engine::Repeat(y * engine::kRad2Deg, 360.0f);
  if (deg >= 359.9999f) deg = 0.0f;  // as QuatToEuler keeps 360 - epsilon from showing as 360
  return deg;
}

}  // namespace game
