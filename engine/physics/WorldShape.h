#pragma once
// Internal to engine/physics: collider shapes placed in the world, and the exact tests between them.
#include <algorithm>
#include <cstdint>

#include "engine/core/Bounds.h"
#include "engine/core/Math.h"

namespace engine::physics_detail {

// Spheres and capsules are both "a ball swept along a segment" (a sphere's segment is a point).
// Kept small: the pair loop carries a copy of it.
struct WorldShape {
  Vec3 a{0, 0, 0};            // swept: one end of the segment. box: centre
  Vec3 b{0, 0, 0};            // swept: the other end. box: half extents
  Quat rotation{1, 0, 0, 0};  // box only
  float radius = 0;           // swept only
  uint32_t box = 0;

  // Inline: every collider's is worked out every step, right after it is placed.
  Bounds ComputeBounds() const;
};

inline Bounds WorldShape::ComputeBounds() const {
  if (box) {
    // The box's axes are the rotation applied to the unit axes, written out without the terms
    // that multiply by 0 or 1: the same values the full rotation gives (up to the sign of a zero,
    // which the absolute value drops), for a third of the work.
    const float w = rotation.w, x = rotation.x, y = rotation.y, z = rotation.z;
    const Vec3 axis[3] = {
        {1.0f + (-(y * y) - z * z) * 2.0f, (z * w + x * y) * 2.0f, (x * z - y * w) * 2.0f},
        {(x * y - z * w) * 2.0f, 1.0f + (-(z * z) - x * x) * 2.0f, (x * w + y * z) * 2.0f},
        {(y * w + x * z) * 2.0f, (y * z - x * w) * 2.0f, 1.0f + (-(x * x) - y * y) * 2.0f},
    };
    Vec3 e{0, 0, 0};
    for (int j = 0; j < 3; ++j) e += glm::abs(axis[j]) * b[j];
    return {a - e, a + e};
  }
  const Vec3 r{radius, radius, radius};
  return {glm::min(a, b) - r, glm::max(a, b) + r};
}

// A collider's shape in its object's local space, as the physics world keeps a copy of it.
struct ShapeDef {
  uint32_t kind = 0;  // 0 sphere, 1 upright capsule, 2 box
  Vec3 center{0, 0, 0};
  float radius = 0.5f, height = 2.0f;
  Vec3 size{1, 1, 1};

  // The shape placed at a world position, rotation and (lossy) scale.
  WorldShape Place(const Vec3& pos, const Quat& rot, const Vec3& scale) const {
    const Vec3 sc = glm::abs(scale);
    WorldShape s;
    const Vec3 centre = pos + rot * (sc * center);
    switch (kind) {
      case 0:
        s.a = s.b = centre;
        s.radius = radius * std::max({sc.x, sc.y, sc.z});
        break;
      case 1: {
        s.radius = radius * std::max(sc.x, sc.z);
        const float half = std::max(0.0f, height * sc.y * 0.5f - s.radius);
        const Vec3 up = rot * kUp * half;
        s.a = centre - up;
        s.b = centre + up;
        break;
      }
      default:
        s.box = 1;
        s.a = centre;
        s.b = size * sc * 0.5f;
        s.rotation = rot;
        break;
    }
    return s;
  }
};

// Contact between two shapes: `normal` points from the first toward the second; depth > 0 means
// pressed together by that much; point is roughly where they touch.
struct Contact {
  Vec3 normal{1, 0, 0};
  Vec3 point{0, 0, 0};
  float depth = 0;
};

// True when the shapes touch or overlap (touching counts). Fills `c` when given.
bool Overlap(const WorldShape& s, const WorldShape& t, Contact* c);
// True when the shape reaches within `radius` of `p`.
bool OverlapsSphere(const WorldShape& s, const Vec3& p, float radius);
// Nearest entry of a ray (unit direction) into the shape within [0, maxDistance]. A ray starting
// inside the shape does not hit it.
bool Raycast(const WorldShape& s, const Vec3& origin, const Vec3& dir, float maxDistance, float& t,
             Vec3& normal);

// Closest points of segments p1q1 and p2q2 (parameters s, t in [0, 1]).
void ClosestSegmentSegment(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2, float& s,
                           float& t);

}  // namespace engine::physics_detail
