#include "engine/physics/WorldShape.h"

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {

namespace {
constexpr float kTiny = 1e-12f;

// A box with its axes worked out.
struct Box {
  explicit Box(const WorldShape& s)
      : a(s.a), axis{s.rotation * kRight, s.rotation * kUp, s.rotation * kForward}, half(s.b) {}
  Vec3 a;
  Vec3 axis[3];
  Vec3 half;
};

Vec3 ToLocal(const Box& box, const Vec3& p) {
  const Vec3 d = p - box.a;
  return {glm::dot(d, box.axis[0]), glm::dot(d, box.axis[1]), glm::dot(d, box.axis[2])};
}

Vec3 ToWorld(const Box& box, const Vec3& l) {
  return box.a + box.axis[0] * l.x + box.axis[1] * l.y + box.axis[2] * l.z;
}

// Squared distance between segment p + t*d (t in [0, 1], box-local coordinates) and the box
// [-h, h]. The distance is convex and piecewise quadratic in t, with breaks where the segment
// crosses a face plane; each piece is minimised in closed form.
float SegmentBoxSqr(const Vec3& p, const Vec3& d, const Vec3& h, float& bestT) {
  float ts[8];
  int n = 0;
  ts[n++] = 0;
  ts[n++] = 1;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-9f) continue;
    for (float face : {-h[i], h[i]}) {
      const float t = (face - p[i]) / d[i];
      if (t > 0 && t < 1) ts[n++] = t;
    }
  }
  // Insertion sort: at most eight breaks, and GCC's -O2 bounds analysis misreads std::sort here.
  for (int i = 1; i < n; ++i)
    for (int j = i; j > 0 && ts[j - 1] > ts[j]; --j) std::swap(ts[j - 1], ts[j]);
  float best = INFINITY;
  bestT = 0;
  for (int k = 0; k + 1 < n; ++k) {
    const float t0 = ts[k], t1 = ts[k + 1];
    const float mid = 0.5f * (t0 + t1);
    float qa = 0, qb = 0, qc = 0;
    for (int i = 0; i < 3; ++i) {
      const float v = p[i] + mid * d[i];
      float c;
      if (v > h[i]) {
        c = p[i] - h[i];
      } else if (v < -h[i]) {
        c = p[i] + h[i];
      } else {
        continue;
      }
      qa += d[i] * d[i];
      qb += 2 * c * d[i];
      qc += c * c;
    }
    float t = qa > kTiny ? std::clamp(-qb / (2 * qa), t0, t1) : t0;
    const float f = std::max(0.0f, (qa * t + qb) * t + qc);
    if (f < best) {
      best = f;
      bestT = t;
    }
    if (best == 0) break;
  }
  return best;
}

// Swept shape s against box b; the contact normal points from s toward b.
bool SweptBox(const WorldShape& s, const Box& b, Contact* c) {
  const Vec3 p = ToLocal(b, s.a);
  const Vec3 d = ToLocal(b, s.b) - p;
  float t;
  const float d2 = SegmentBoxSqr(p, d, b.half, t);
  if (d2 > s.radius * s.radius) return false;
  if (c) {
    const Vec3 onSeg = p + d * t;
    const Vec3 onBox = glm::clamp(onSeg, -b.half, b.half);
    const float dist = std::sqrt(d2);
    Vec3 localNormal;  // from the segment toward the box
    if (dist > 1e-6f) {
      localNormal = (onBox - onSeg) / dist;
      c->depth = s.radius - dist;
    } else {
      // The segment runs inside the box: leave through the nearest face.
      int axis = 0;
      float least = INFINITY;
      for (int i = 0; i < 3; ++i) {
        const float room = b.half[i] - std::fabs(onSeg[i]);
        if (room < least) {
          least = room;
          axis = i;
        }
      }
      localNormal = Vec3(0);
      localNormal[axis] = onSeg[axis] >= 0 ? -1.0f : 1.0f;
      c->depth = least + s.radius;
    }
    c->normal = b.axis[0] * localNormal.x + b.axis[1] * localNormal.y + b.axis[2] * localNormal.z;
    c->point = ToWorld(b, onBox);
  }
  return true;
}

// Separating axes of two boxes; the axis of least overlap gives the contact.
bool BoxBox(const Box& s, const Box& t, Contact* c) {
  const Vec3 between = t.a - s.a;
  float least = INFINITY;
  Vec3 bestAxis{1, 0, 0};
  auto test = [&](Vec3 axis) {
    const float len2 = glm::dot(axis, axis);
    if (len2 < 1e-10f) return true;  // parallel edges: covered by the face axes
    axis /= std::sqrt(len2);
    float ra = 0, rb = 0;
    for (int k = 0; k < 3; ++k) {
      ra += s.half[k] * std::fabs(glm::dot(s.axis[k], axis));
      rb += t.half[k] * std::fabs(glm::dot(t.axis[k], axis));
    }
    const float dist = glm::dot(between, axis);
    const float overlap = ra + rb - std::fabs(dist);
    if (overlap < 0) return false;
    if (overlap < least) {
      least = overlap;
      bestAxis = dist >= 0 ? axis : -axis;
    }
    return true;
  };
  for (int i = 0; i < 3; ++i)
    if (!test(s.axis[i]) || !test(t.axis[i])) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!test(glm::cross(s.axis[i], t.axis[j]))) return false;
  if (c) {
    c->normal = bestAxis;
    c->depth = least;
    const Vec3 l = glm::clamp(ToLocal(s, t.a), -s.half, s.half);
    c->point = ToWorld(s, l);
  }
  return true;
}

bool RaySphere(const Vec3& o, const Vec3& d, const Vec3& center, float r, float& t) {
  const Vec3 m = o - center;
  const float b = glm::dot(m, d);
  const float cc = glm::dot(m, m) - r * r;
  if (cc > 0 && b > 0) return false;
  const float disc = b * b - cc;
  if (disc < 0) return false;
  t = std::max(0.0f, -b - std::sqrt(disc));
  return true;
}
}  // namespace

void ClosestSegmentSegment(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2, float& s,
                           float& t) {
  const Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
  if (a <= kTiny && e <= kTiny) {
    s = t = 0;
    return;
  }
  if (a <= kTiny) {
    s = 0;
    t = std::clamp(f / e, 0.0f, 1.0f);
    return;
  }
  const float c = glm::dot(d1, r);
  if (e <= kTiny) {
    t = 0;
    s = std::clamp(-c / a, 0.0f, 1.0f);
    return;
  }
  const float b = glm::dot(d1, d2);
  const float denom = a * e - b * b;
  s = denom > kTiny ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
  t = (b * s + f) / e;
  if (t < 0) {
    t = 0;
    s = std::clamp(-c / a, 0.0f, 1.0f);
  } else if (t > 1) {
    t = 1;
    s = std::clamp((b - c) / a, 0.0f, 1.0f);
  }
}

bool OverlapWithContact(const WorldShape& s, const WorldShape& t, Contact& c) {
  return Overlap(s, t, &c);
}

bool OverlapOther(const WorldShape& s, const WorldShape& t, Contact* c) {
  if (s.box && t.box) return BoxBox(Box(s), Box(t), c);
  if (!s.box) return SweptBox(s, Box(t), c);
  const bool hit = SweptBox(t, Box(s), c);
  if (hit && c) c->normal = -c->normal;
  return hit;
}

bool OverlapsSphere(const WorldShape& s, const Vec3& p, float radius) {
  if (s.box) {
    const Box bx(s);
    const Vec3 l = ToLocal(bx, p);
    const Vec3 d = l - glm::clamp(l, -bx.half, bx.half);
    return glm::dot(d, d) <= radius * radius;
  }
  const Vec3 seg = s.b - s.a;
  const float len2 = glm::dot(seg, seg);
  const float u = len2 > kTiny ? std::clamp(glm::dot(p - s.a, seg) / len2, 0.0f, 1.0f) : 0.0f;
  const Vec3 d = p - (s.a + seg * u);
  const float r = s.radius + radius;
  return glm::dot(d, d) <= r * r;
}

bool Raycast(const WorldShape& s, const Vec3& o, const Vec3& d, float maxDistance, float& tOut,
             Vec3& normal) {
  if (s.box) {
    const Box bx(s);
    const Vec3 lo = ToLocal(bx, o);
    const Vec3 ld{glm::dot(d, bx.axis[0]), glm::dot(d, bx.axis[1]), glm::dot(d, bx.axis[2])};
    if (glm::all(glm::lessThanEqual(glm::abs(lo), bx.half))) return false;  // starts inside
    float tmin = 0, tmax = maxDistance;
    int enterAxis = -1;
    for (int i = 0; i < 3; ++i) {
      if (std::fabs(ld[i]) < 1e-12f) {
        if (std::fabs(lo[i]) > bx.half[i]) return false;
        continue;
      }
      float t1 = (-bx.half[i] - lo[i]) / ld[i];
      float t2 = (bx.half[i] - lo[i]) / ld[i];
      if (t1 > t2) std::swap(t1, t2);
      if (t1 > tmin) {
        tmin = t1;
        enterAxis = i;
      }
      tmax = std::min(tmax, t2);
      if (tmin > tmax) return false;
    }
    if (enterAxis < 0) return false;
    tOut = tmin;
    normal = bx.axis[enterAxis] * (ld[enterAxis] > 0 ? -1.0f : 1.0f);
    return true;
  }
  if (OverlapsSphere(s, o, 0)) return false;  // starts inside
  float best = INFINITY;
  Vec3 bestNormal{0, 0, 0};
  float t;
  for (const Vec3& end : {s.a, s.b})
    if (RaySphere(o, d, end, s.radius, t) && t < best) {
      best = t;
      bestNormal = glm::normalize(o + d * t - end);
    }
  const Vec3 seg = s.b - s.a;
  const float len = std::sqrt(glm::dot(seg, seg));
  if (len > 1e-6f) {
    const Vec3 u = seg / len;
    const Vec3 m = o - s.a;
    const Vec3 dp = d - u * glm::dot(d, u);
    const Vec3 mp = m - u * glm::dot(m, u);
    const float qa = glm::dot(dp, dp);
    if (qa > kTiny) {
      const float qb = 2 * glm::dot(mp, dp);
      const float qc = glm::dot(mp, mp) - s.radius * s.radius;
      const float disc = qb * qb - 4 * qa * qc;
      if (disc >= 0) {
        t = (-qb - std::sqrt(disc)) / (2 * qa);
        const float along = glm::dot(m + d * t, u);
        if (t >= 0 && along >= 0 && along <= len && t < best) {
          best = t;
          bestNormal = glm::normalize(mp + dp * t);
        }
      }
    }
  }
  if (!std::isfinite(best) || best > maxDistance) return false;  // a miss, even with no limit
  tOut = best;
  normal = bestNormal;
  return true;
}

}  // namespace engine::physics_detail
