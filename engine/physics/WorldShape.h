#pragma once
// Internal to engine/physics: collider shapes placed in the world, and the exact tests between them.
#include <cstdint>

#include "engine/core/Math.h"
#include "engine/core/Bounds.h"

namespace engine::physics_detail {

// Spheres and capsules are both "a ball swept along a segment" (a sphere's segment is a point).
// Kept small: the pair loop carries a copy of it.
struct WorldShape {
  Vec3 a{0, 0, 0};            // swept: one end of the segment. box: centre
  Vec3 b{0, 0, 0};            // swept: the other end. box: half extents
  Quat rotation{1, 0, 0, 0};  // box only
  float radius = 0;           // swept only
  uint32_t box = 0;

  Bounds ComputeBounds() const;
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
