#pragma once
// Internal to engine/physics: collider shapes placed in the world, and the exact tests between them.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "engine/core/Bounds.h"
#include "engine/core/Lanes.h"
#include "engine/core/Math.h"

namespace engine::physics_detail {

using namespace engine::lanes;  // the collision layer works in lanes throughout

// Spheres and capsules are both "a ball swept along a segment" (a sphere's segment is a point).
// Kept small: the pair loop carries a copy of it.
struct WorldShape {
  Vec3 a{0, 0, 0};            // swept: one end of the segment. box: centre
  Vec3 b{0, 0, 0};            // swept: the other end. box: half extents
  Quat rotation{1, 0, 0, 0};  // box only
  float radius = 0;           // swept only
  uint32_t box = 0;

  // The step has ShapeDef::Place work them out on the way; these are for shapes placed elsewhere.
  Bounds ComputeBounds() const;
  void ComputeBounds(Lanes& min, Lanes& max) const;
};

// The extents of a box's bounds: the sum of its axes (the rotation applied to the unit axes),
// made positive, each times its half extent. The axes are written out without the terms that
// multiply by 0 or 1: the same values the full rotation gives up to the sign of a zero, which the
// absolute value drops. fabs, not glm::abs: the two differ only on the sign of a zero, which adding
// onto e (started at +0) drops. `rot` as Lanes::LoadQuat gives it.
inline Lanes BoxExtents(Lanes rot, Lanes half) {
  const Lanes yzx = Lanes::Shuffle<1, 2, 0, 3>(rot), zxy = Lanes::Shuffle<2, 0, 1, 3>(rot);
  const Lanes w = Lanes::Shuffle<3, 3, 3, 3>(rot), two = Lanes::All(2.0f);
  // Lane j: axis j's own component; then the one after it (axis 0's y, axis 1's z, axis 2's x);
  // then the one before it (axis 0's z, axis 1's x, axis 2's y).
  const Lanes own = Lanes::All(1.0f) + (Negate(yzx * yzx) - zxy * zxy) * two;
  const Lanes after = (zxy * w + Lanes::Shuffle<0, 1, 0, 3>(rot) * Lanes::Shuffle<1, 2, 2, 3>(rot)) * two;
  const Lanes before = (Lanes::Shuffle<0, 0, 1, 3>(rot) * Lanes::Shuffle<2, 1, 2, 3>(rot) - yzx * w) * two;
  const Lanes pOwn = Fabs(own) * half, pAfter = Fabs(after) * half, pBefore = Fabs(before) * half;
  // Axis j's terms gathered into the lanes of e they add to.
  const Lanes axis0 = Lanes::Shuffle2<0, 1, 0, 0>(Lanes::Low(pOwn, pAfter), pBefore);
  const Lanes axis1 = Lanes::Shuffle2<2, 3, 1, 1>(Lanes::Low(pBefore, pOwn), pAfter);
  const Lanes axis2 = Lanes::Shuffle2<0, 1, 2, 2>(Lanes::High(pAfter, pBefore), pOwn);
  return ((Lanes::Zero() + axis0) + axis1) + axis2;
}

inline void WorldShape::ComputeBounds(Lanes& min, Lanes& max) const {
  const Lanes la = Lanes::Load3(a), lb = Lanes::Load3(b);
  if (box) {
    const Lanes e = BoxExtents(Lanes::LoadQuat(rotation), lb);
    min = la - e, max = la + e;
    return;
  }
  const Lanes r = Lanes::All(radius);
  min = GlmMin(la, lb) - r, max = GlmMax(la, lb) + r;
}

inline Bounds WorldShape::ComputeBounds() const {
  Lanes min, max;
  ComputeBounds(min, max);
  Bounds out;
  min.Store3(out.min), max.Store3(out.max);
  return out;
}

// A collider's shape in its object's local space, as the physics world keeps a copy of it.
struct ShapeDef {
  uint32_t kind = 0;  // 0 sphere, 1 upright capsule, 2 box
  Vec3 center{0, 0, 0};
  float radius = 0.5f, height = 2.0f;
  Vec3 size{1, 1, 1};

  // The shape placed at a world position, rotation and (lossy) scale.
  WorldShape Place(const Vec3& pos, const Quat& rot, const Vec3& scale) const {
    WorldShape s;
    Lanes min, max;
    Place(Lanes::Load3(pos), Lanes::LoadQuat(rot), Lanes::Load3(scale), s, min, max);
    return s;
  }
  // The same from a placement in lanes, with the bounds worked out on the way: what the step runs
  // for every collider. `s` is overwritten whole.
  void Place(Lanes pos, Lanes rot, Lanes scale, WorldShape& s, Lanes& min, Lanes& max) const;
};

inline void ShapeDef::Place(Lanes pos, Lanes rot, Lanes scale, WorldShape& s, Lanes& min, Lanes& max) const {
  const Lanes sc = GlmAbs(scale);
  const Lanes centre = pos + Rotate(rot, sc * Lanes::Load3(center));
  // The ends and the rotation go out as whole lanes in field order, each store's last lane over
  // the first float of the field behind it, which the next store then writes: three stores
  // instead of the pieces a three-float field takes.
  static_assert(offsetof(WorldShape, b) == offsetof(WorldShape, a) + 12 &&
                offsetof(WorldShape, rotation) == offsetof(WorldShape, b) + 12 &&
                offsetof(WorldShape, radius) == offsetof(WorldShape, rotation) + 16);
  float* const row = &s.a.x;
  const Lanes identity = Lanes::Set4(0, 0, 0, 1);  // Quat{1, 0, 0, 0} as it lies
  // Each case writes every field once: a box's would otherwise be stored twice.
  switch (kind) {
    case 0: {
      const float reach = radius * std::max({sc.Get<0>(), sc.Get<1>(), sc.Get<2>()});
      s.box = 0;
      s.radius = reach;
      centre.Store4(row);
      centre.Store4(row + 3);
      identity.Store4(row + 6);
      const Lanes r = Lanes::All(reach);
      min = GlmMin(centre, centre) - r, max = GlmMax(centre, centre) + r;
      break;
    }
    case 1: {
      const float reach = radius * std::max(sc.Get<0>(), sc.Get<2>());
      s.box = 0;
      s.radius = reach;
      const float half = std::max(0.0f, height * sc.Get<1>() * 0.5f - reach);
      const Lanes up = Rotate(rot, Lanes::Set3(0, 1, 0)) * Lanes::All(half);  // kUp
      const Lanes a = centre - up, b = centre + up;
      a.Store4(row);
      b.Store4(row + 3);
      identity.Store4(row + 6);
      const Lanes r = Lanes::All(reach);
      min = GlmMin(a, b) - r, max = GlmMax(a, b) + r;
      break;
    }
    default: {
      s.box = 1;
      s.radius = 0;
      const Lanes half = Lanes::Load3(size) * sc * Lanes::All(0.5f);
      centre.Store4(row);
      half.Store4(row + 3);
      rot.Store4(row + 6);
      const Lanes e = BoxExtents(rot, half);
      min = centre - e, max = centre + e;
      break;
    }
  }
}

// Contact between two shapes: `normal` points from the first toward the second; depth > 0 means
// pressed together by that much; point is roughly where they touch.
struct Contact {
  Vec3 normal{1, 0, 0};
  Vec3 point{0, 0, 0};
  float depth = 0;
};

// Closest points of segments p1q1 and p2q2 (parameters s, t in [0, 1]).
void ClosestSegmentSegment(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2, float& s,
                           float& t);
// The cases Overlap does not work out inline.
bool OverlapOther(const WorldShape& s, const WorldShape& t, Contact* c);

inline bool Vertical(const WorldShape& s) {
  return s.a.x == s.b.x && s.a.z == s.b.z;
}

#ifdef __SSE2__
// Lanes 0 and 2 of a shape's ends, each read with the next field: equal as == takes them (a NaN
// is unequal, the zeros equal), the same answers as Vertical with fewer branches.
inline __m128 SameGround(const WorldShape& s) {
  return _mm_cmpeq_ps(_mm_loadu_ps(&s.a.x), _mm_loadu_ps(&s.b.x));
}
inline bool BothLanes02(__m128 m) {
  return (_mm_movemask_ps(m) & 5) == 5;
}
#endif

inline bool BothVertical(const WorldShape& s, const WorldShape& t) {
#ifdef __SSE2__
  return BothLanes02(_mm_and_ps(SameGround(s), SameGround(t)));
#else
  return Vertical(s) && Vertical(t);
#endif
}

// kPoint false: the contact's point is not worked out (the pair loop never reads it).
template <bool kPoint = true>
inline bool SweptSwept(const WorldShape& s, const WorldShape& t, Contact* c) {
  Vec3 p, q;
  if (BothVertical(s, t)) {
    // Two upright bodies, the common case: closest at a shared height, or end to end.
    const float sLo = std::min(s.a.y, s.b.y), sHi = std::max(s.a.y, s.b.y);
    const float tLo = std::min(t.a.y, t.b.y), tHi = std::max(t.a.y, t.b.y);
    float ys, yt;
    if (tLo > sHi) {
      ys = sHi, yt = tLo;
    } else if (sLo > tHi) {
      ys = sLo, yt = tHi;
    } else {
      ys = yt = 0.5f * (std::max(sLo, tLo) + std::min(sHi, tHi));
    }
    p = {s.a.x, ys, s.a.z};
    q = {t.a.x, yt, t.a.z};
  } else {
    float u, v;
    ClosestSegmentSegment(s.a, s.b, t.a, t.b, u, v);
    p = s.a + (s.b - s.a) * u;
    q = t.a + (t.b - t.a) * v;
  }
  const Vec3 d = q - p;
  const float r = s.radius + t.radius;
  const float d2 = glm::dot(d, d);
  if (d2 > r * r) return false;
  if (c) {
    const float dist = std::sqrt(d2);
    c->normal = dist > 1e-6f ? d / dist : Vec3(1, 0, 0);
    c->depth = r - dist;
    if constexpr (kPoint) c->point = p + c->normal * (s.radius - 0.5f * c->depth);
  }
  return true;
}

// `v` where it is above `floor`, else `floor` (a NaN `v` too): std::max(floor, v), without the
// branch compilers often make of it. Whether a weapon's box reaches past a body on each axis is a
// coin toss, too often for a branch to guess.
inline float Above(float v, float floor) {
#ifdef __SSE2__
  return _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(v), _mm_set_ss(floor)));
#else
  return v > floor ? v : floor;
#endif
}

// An upright body against a box turned only about the vertical (a weapon carried by a unit): the
// distance splits into the ground-plane part and the height part.
inline bool UprightTouchesUprightBox(const WorldShape& s, const WorldShape& box) {
  // The ground parts of the box's right and forward axes, written out without the terms that
  // multiply by 0 or 1, as ComputeBounds does: they differ from the full rotation only in the sign
  // of a zero, which the absolute value below drops. With x and z zero (UprightBox) the x*x, z*z
  // and x*z terms are zeros too, so right is (c, -s) and forward (s, c), to the sign of a zero.
#ifdef __SSE2__
  // All three gaps in lanes, the ground ones in lanes 0 and 2 and the height one in lane 1 of
  // another: the same products and sums, since a - b*(-s) is a + b*s to the bit. Each load of
  // four reads the next field of the shape too.
  static_assert(offsetof(WorldShape, b) == offsetof(WorldShape, a) + 12 &&
                offsetof(WorldShape, rotation) == offsetof(WorldShape, b) + 12);
  alignas(16) static constexpr float kOne[4] = {1, 1, 1, 1}, kSign[4] = {-0.0f, -0.0f, -0.0f, -0.0f};
  alignas(16) static constexpr float kFlipZ[4] = {0, 0, -0.0f, 0};
  const __m128 zero = _mm_setzero_ps();
  const __m128 q = _mm_loadu_ps(&box.rotation.x);  // x y z w
  const __m128 yy = _mm_shuffle_ps(q, q, _MM_SHUFFLE(1, 1, 1, 1));
  const __m128 twice = _mm_mul_ps(yy, _mm_shuffle_ps(q, q, _MM_SHUFFLE(3, 1, 3, 1)));  // y*y, y*w
  const __m128 p2 = _mm_add_ps(twice, twice);
  const __m128 c = _mm_sub_ps(_mm_load_ps(kOne), p2);  // lanes 0 and 2
  const __m128 sn = _mm_xor_ps(_mm_shuffle_ps(p2, p2, _MM_SHUFFLE(1, 1, 1, 1)), _mm_load_ps(kFlipZ));
  const __m128 sa = _mm_loadu_ps(&s.a.x), sb = _mm_loadu_ps(&s.b.x);
  const __m128 ba = _mm_loadu_ps(&box.a.x), bh = _mm_loadu_ps(&box.b.x);
  const __m128 d = _mm_sub_ps(sa, ba);                                  // dx dy dz
  const __m128 across = _mm_shuffle_ps(d, d, _MM_SHUFFLE(3, 0, 1, 2));  // dz dy dx
  const __m128 local = _mm_sub_ps(_mm_mul_ps(d, c), _mm_mul_ps(across, sn));
  // max(v, floor) takes the floor for a NaN v, as Above does; min and max of the ends as
  // std::min and std::max take them.
  const __m128 g = _mm_max_ps(_mm_sub_ps(_mm_andnot_ps(_mm_load_ps(kSign), local), bh), zero);
  const __m128 lo = _mm_min_ps(sb, sa), hi = _mm_max_ps(sb, sa);
  const __m128 below = _mm_max_ps(_mm_sub_ps(_mm_sub_ps(ba, bh), hi), zero);
  const __m128 gy = _mm_max_ps(_mm_sub_ps(_mm_sub_ps(lo, ba), bh), below);
  const __m128 g2 = _mm_mul_ps(g, g), gy2 = _mm_mul_ps(gy, gy);
  const float gx2 = _mm_cvtss_f32(g2), gz2 = _mm_cvtss_f32(_mm_movehl_ps(g2, g2));
  const float gyy = _mm_cvtss_f32(_mm_shuffle_ps(gy2, gy2, _MM_SHUFFLE(1, 1, 1, 1)));
  return gx2 + gyy + gz2 <= s.radius * s.radius;
#else
  const float w = box.rotation.w, y = box.rotation.y;
  const float c = 1.0f - (y * y) * 2.0f, sn = (y * w) * 2.0f;
  const float dx = s.a.x - box.a.x, dz = s.a.z - box.a.z;
  const float gx = Above(std::fabs(dx * c - dz * sn) - box.b.x, 0.0f);
  const float gz = Above(std::fabs(dx * sn + dz * c) - box.b.z, 0.0f);
  const float lo = std::min(s.a.y, s.b.y), hi = std::max(s.a.y, s.b.y);
  const float gy = Above(lo - box.a.y - box.b.y, Above(box.a.y - box.b.y - hi, 0.0f));
  return gx * gx + gy * gy + gz * gz <= s.radius * s.radius;
#endif
}

inline bool UprightBox(const WorldShape& box) {
  return box.rotation.x == 0 && box.rotation.z == 0;
}

// Vertical(swept) && UprightBox(box).
inline bool UprightPair(const WorldShape& swept, const WorldShape& box) {
#ifdef __SSE2__
  const __m128 flat = _mm_cmpeq_ps(_mm_loadu_ps(&box.rotation.x), _mm_setzero_ps());
  return BothLanes02(_mm_and_ps(SameGround(swept), flat));
#else
  return Vertical(swept) && UprightBox(box);
#endif
}

// True when the shapes touch or overlap (touching counts). Fills `c` when given. The cases an
// army meets most (two upright bodies; a body and a carried weapon, no contact wanted) are inline:
// the pair loop runs them for every pair whose bounds touch. kPoint false: the contact's point may
// be left as it was.
template <bool kPoint = true>
inline bool Overlap(const WorldShape& s, const WorldShape& t, Contact* c) {
  // Counted, not asked in turn: a body and a weapon come either way round.
  const uint32_t boxes = static_cast<uint32_t>(s.box != 0) + static_cast<uint32_t>(t.box != 0);
  if (boxes == 0) return SweptSwept<kPoint>(s, t, c);
  if (!c && boxes == 1) {
    // Which of the two is the box is a coin toss to the pair loop: chosen with a mask, not a
    // branch (compilers make one of the plain choice).
    const uintptr_t ps = reinterpret_cast<uintptr_t>(&s), pt = reinterpret_cast<uintptr_t>(&t);
    const uintptr_t flip = (ps ^ pt) & (uintptr_t{0} - static_cast<uintptr_t>(s.box != 0));
    const WorldShape& swept = *reinterpret_cast<const WorldShape*>(ps ^ flip);
    const WorldShape& box = *reinterpret_cast<const WorldShape*>(pt ^ flip);
    if (UprightPair(swept, box)) return UprightTouchesUprightBox(swept, box);
  }
  return OverlapOther(s, t, c);
}

// A swept shape against a box, always by the full test: what the quick answer for shapes
// clearly apart must agree with.
bool SweptTouchesBoxFully(const WorldShape& swept, const WorldShape& box);
// Two boxes, always by the full test, likewise.
bool BoxTouchesBoxFully(const WorldShape& s, const WorldShape& t);

// Overlap() with the contact wanted, out of line: for the few callers outside the pair loop, so
// that the loop keeps its own copy inline.
bool OverlapWithContact(const WorldShape& s, const WorldShape& t, Contact& c);

// True when the shape reaches within `radius` of `p`.
bool OverlapsSphere(const WorldShape& s, const Vec3& p, float radius);
// Nearest entry of a ray (unit direction) into the shape within [0, maxDistance]. A ray starting
// inside the shape does not hit it.
bool Raycast(const WorldShape& s, const Vec3& origin, const Vec3& dir, float maxDistance, float& t,
             Vec3& normal);

}  // namespace engine::physics_detail
