#include "engine/physics/WorldShape.h"

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {

namespace {
constexpr float kTiny = 1e-12f;

// Lanes 0..2 of rows a, b, c as columns: x holds their x, y their y, z their z (lane 3 zero).
void Transpose(Lanes a, Lanes b, Lanes c, Lanes& x, Lanes& y, Lanes& z) {
  const Lanes ab0 = Lanes::Low(a, b), ab1 = Lanes::High(a, b);  // ax bx ay by, az bz 0 0
  const Lanes cz = Lanes::Low(c, Lanes::Zero()), ch = Lanes::High(c, Lanes::Zero());  // cx 0 cy 0, cz 0 0 0
  x = Lanes::Shuffle2<0, 1, 0, 1>(ab0, cz);
  y = Lanes::Shuffle2<2, 3, 2, 3>(ab0, cz);
  z = Lanes::Shuffle2<0, 1, 0, 1>(ab1, ch);
}

template <int I>
Lanes Spread(Lanes v) {
  return Lanes::Shuffle<I, I, I, I>(v);
}

// Whether any of lanes 0..2 of `v` is above `limit`'s (a NaN is not).
bool AnyAbove(Lanes v, Lanes limit) {
#ifdef __SSE2__
  return (_mm_movemask_ps(_mm_cmpgt_ps(v.v, limit.v)) & 7) != 0;
#else
  float a[4], b[4];
  v.Store4(a), limit.Store4(b);
  return a[0] > b[0] || a[1] > b[1] || a[2] > b[2];
#endif
}

// Whether, in one of lanes 0..2, `a` is above `limitA` and `b` above `limitB`.
bool AnyAboveBoth(Lanes a, Lanes limitA, Lanes b, Lanes limitB) {
#ifdef __SSE2__
  return (_mm_movemask_ps(_mm_and_ps(_mm_cmpgt_ps(a.v, limitA.v), _mm_cmpgt_ps(b.v, limitB.v))) & 7) != 0;
#else
  float x[4], lx[4], y[4], ly[4];
  a.Store4(x), limitA.Store4(lx), b.Store4(y), limitB.Store4(ly);
  for (int i = 0; i < 3; ++i)
    if (x[i] > lx[i] && y[i] > ly[i]) return true;
  return false;
#endif
}

// A box with its axes worked out in lanes: as rows (axis i in lanes 0..2) and as columns (lane i
// of the first holds axis i's x, and so on). Lives only as long as the shape it is made from.
// Most pairs of weapons are settled in lanes: the axes as Vec3s are written out only where asked.
struct Box {
  // The axes as s.rotation * kRight, kUp and kForward, in lanes: the same bits.
  explicit Box(const WorldShape& s) : a(s.a), half(s.b) {
    const Lanes q = Lanes::LoadQuat(s.rotation);
    row[0] = Rotate(q, Lanes::Set3(1, 0, 0));
    row[1] = Rotate(q, Lanes::Set3(0, 1, 0));
    row[2] = Rotate(q, Lanes::Set3(0, 0, 1));
    Transpose(row[0], row[1], row[2], col[0], col[1], col[2]);
    centre = Lanes::Load3(a);
    halves = Lanes::Load3(half);
  }
  Vec3 Axis(int i) const {
    Vec3 v;
    row[i].Store3(v);
    return v;
  }
  const Vec3& a;
  const Vec3& half;
  Lanes row[3], col[3], centre, halves;
};

// The dots of p - box.a with the axes, each summed as glm::dot sums it: the same bits.
Lanes ToLocal(const Box& box, Lanes p) {
  const Lanes d = p - box.centre;
  return (Spread<0>(d) * box.col[0] + Spread<1>(d) * box.col[1]) + Spread<2>(d) * box.col[2];
}
Vec3 ToLocal(const Box& box, const Vec3& p) {
  Vec3 l;
  ToLocal(box, Lanes::Load3(p)).Store3(l);
  return l;
}

// box.a + axis[0] * l.x + axis[1] * l.y + axis[2] * l.z, added in that order.
Lanes ToWorld(const Box& box, Lanes l) {
  return ((box.centre + box.row[0] * Spread<0>(l)) + box.row[1] * Spread<1>(l)) + box.row[2] * Spread<2>(l);
}
Vec3 ToWorld(const Box& box, const Vec3& l) {
  Vec3 w;
  ToWorld(box, Lanes::Load3(l)).Store3(w);
  return w;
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

// Where SegmentBoxSqr(p, d, h) surely comes out on one side of rr, that side (+1 above: apart; -1
// at most: touching); 0 where only it can tell. Most pairs whose bounds touch are plainly one or
// the other, and this costs a few compares instead of the face breaks and their pieces.
//
// Why it never disagrees: each piece of SegmentBoxSqr is the squared distance at the point it
// picks but for roundings, a dozen units in the last place of `size` (the squares of each axis'
// |p| + |h| + |d|) at most, and kSlack is hundreds (a piece misjudges which faces count only within
// a rounding of its ends, or on an axis the segment all but keeps to). A piece it takes as flat (a
// slope below kTiny) may miss its least by kFlat (twice kTiny's root) times the root of `size`.
// Apart: along one of the box's axes, or the way from the box to the segment's point nearest the
// box's centre, the whole segment lies beyond the box's span by more than the radius; the distance
// is never less than that. Touching: that point is well within the radius. NaNs and overflows fail
// the compares, and the full test answers.
int SurelySide(const Vec3& p, const Vec3& d, const Vec3& h, float rr) {
  constexpr float kSlack = 1.0f / 65536, kFlat = 2e-6f;
  // A box turned inside out counts its faces the other way round: not worth a case of its own.
  if (!(h.x >= 0 && h.y >= 0 && h.z >= 0)) return 0;
  // The three axes' terms in lanes, each the scalar value bit for bit; sums still left to right.
  // (std::min(a, b) is GLM's b < a ? b : a, std::max(a, b) its a < b ? b : a.)
  const Lanes lp = Lanes::Load3(p), ld = Lanes::Load3(d), lh = Lanes::Load3(h);
  auto sum = [](Lanes v) { return ((0.0f + v.Get<0>()) + v.Get<1>()) + v.Get<2>(); };
  const Lanes m = (Fabs(lp) + lh) + Fabs(ld);
  const float size = sum(m * m);
  const float slack = kSlack * (size + rr);
  const Lanes above = lp - lh, below = Negate(lp + lh);
  const Lanes beyond = GlmMax(GlmMin(above, above + ld), GlmMin(below, below - ld));
  if (AnyAboveBoth(beyond, Lanes::Zero(), beyond * beyond, Lanes::All(rr + slack))) return 1;
  const float dd = glm::dot(d, d);
  const float t = dd > kTiny ? std::clamp(-glm::dot(p, d) / dd, 0.0f, 1.0f) : 0.0f;
  const Lanes g = GlmMax(Lanes::Zero(), Fabs(lp + Lanes::All(t) * ld) - lh);
  const float out = sum(g * g);
  // The slope bound takes (3 + size) / 2 for the root of 3 * size.
  if (out + slack + kFlat * (3 + size) < rr) return -1;
  if (!(out > 0)) return 0;
  // Past a corner or an edge: the way from the box to that point is an axis to try.
  const float len = std::sqrt(out);
  Vec3 n;
  float reach = 0;
  for (int i = 0; i < 3; ++i) {
    const float x = p[i] + t * d[i];
    n[i] = (x - std::clamp(x, -h[i], h[i])) / len;
    reach += h[i] * std::fabs(n[i]);
  }
  const float from = glm::dot(n, p);
  const float gap = std::min(from, from + glm::dot(n, d)) - reach;
  if (gap > 0 && gap * gap > rr + slack) return 1;
  return 0;
}

// Swept shape s against box b; the contact normal points from s toward b.
bool SweptBox(const WorldShape& s, const Box& b, Contact* c, bool quick = true) {
  const Vec3 p = ToLocal(b, s.a);
  const Vec3 d = ToLocal(b, s.b) - p;
  const float rr = s.radius * s.radius;
  if (quick) {
    // A contact wants the full test's closest point.
    const int side = SurelySide(p, d, b.half, rr);
    if (side > 0 || (side < 0 && !c)) return side < 0;
  }
  float t;
  const float d2 = SegmentBoxSqr(p, d, b.half, t);
  if (d2 > rr) return false;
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
    c->normal = b.Axis(0) * localNormal.x + b.Axis(1) * localNormal.y + b.Axis(2) * localNormal.z;
    c->point = ToWorld(b, onBox);
  }
  return true;
}

// How far `x` lies inside the box on its shallowest axis (below 0: outside).
float Depth(const Box& b, Lanes x) {
  const Lanes room = b.halves - Fabs(ToLocal(b, x));
  // As std::min over the three takes them: the first of the least.
  float least = room.Get<0>();
  if (const float y = room.Get<1>(); y < least) least = y;
  if (const float z = room.Get<2>(); z < least) least = z;
  return least;
}

constexpr float kBoxSlack = 1.0f / 4096;

// Whether one of the nine edge axes (s's axis i across t's axis k, lane k) shows the two boxes'
// spans apart by more than `lslack`: from the rows of the dots of s's axes with t's and their
// magnitudes, both boxes' half sizes and the way between them in s's axes.
[[gnu::always_inline]] inline bool EdgesApart(Lanes row0, Lanes row1, Lanes row2, Lanes ar0, Lanes ar1,
                                              Lanes ar2, Lanes sh, Lanes th, Lanes ts, Lanes lslack) {
  const Lanes th1 = Lanes::Shuffle<1, 2, 0, 3>(th), th2 = Lanes::Shuffle<2, 0, 1, 3>(th);
  // i1, i2: the axes after i.
  auto edges = [&](Lanes arI, Lanes rowI1, Lanes arI1, Lanes rowI2, Lanes arI2, Lanes shI1, Lanes shI2,
                   Lanes tsI1, Lanes tsI2) {
    const Lanes era = shI1 * arI2 + shI2 * arI1;
    const Lanes erb = th1 * Lanes::Shuffle<2, 0, 1, 3>(arI) + th2 * Lanes::Shuffle<1, 2, 0, 3>(arI);
    return AnyAbove((Fabs(tsI2 * rowI1 - tsI1 * rowI2) - era) - erb, lslack);
  };
  return edges(ar0, row1, ar1, row2, ar2, Spread<1>(sh), Spread<2>(sh), Spread<1>(ts), Spread<2>(ts)) ||
         edges(ar1, row2, ar2, row0, ar0, Spread<2>(sh), Spread<0>(sh), Spread<2>(ts), Spread<0>(ts)) ||
         edges(ar2, row0, ar0, row1, ar1, Spread<0>(sh), Spread<1>(sh), Spread<0>(ts), Spread<1>(ts));
}

// BoxSurelySide worked out from the shapes alone, for two boxes whose rotations are within a few
// millionths of length one: most pairs of weapons whose bounds touch are plainly apart or
// touching, and this spares building their axes. Everything is done in s's frame, from the
// rotation between the two (s's turned back, then t's): its columns are t's axes there, what
// BoxSurelySide dots s's axes with t's for, and a point's place in t's frame is that rotation
// turned back on it. Each value differs from the one BoxSurelySide works out by the roundings of
// one more rotation, a part in twenty-eight thousand of the boxes' sizes and distance at most
// (three times that on the edge axes), within kBoxSlack with BoxSurelySide's own error beside it;
// a depth out by that much still leaves a ball in both boxes wider than the spans' roundings.
// Touching is asked only where `inside` (no contact wanted). Sizes and distances past 1e15 (whose
// products could overflow where BoxBox's do not) are left to BoxSurelySide: `tried` comes back
// false, and 0. NaNs are among those, or fail nearUnit.
int BoxesSurelySide(const WorldShape& s, const WorldShape& t, bool inside, bool& tried) {
  const Lanes lb = Lanes::Load3(t.a) - Lanes::Load3(s.a);
  const Lanes sh = Lanes::Load3(s.b), th = Lanes::Load3(t.b);
  // BoxSurelySide's slack, its nine terms summed in another order: the same to a rounding.
  const Lanes terms = (Fabs(sh) + Fabs(th)) + Fabs(lb);
  const float slack = kBoxSlack * ((terms.Get<0>() + terms.Get<1>()) + terms.Get<2>());
  tried = slack < 1e15f * kBoxSlack;
  if (!tried) return 0;
  const Lanes turnBack = Lanes::Set4(-0.0f, -0.0f, -0.0f, 0.0f);
  const Lanes qs = BitXor(Lanes::LoadQuat(s.rotation), turnBack);
  const Lanes rot = Compose(qs, Lanes::LoadQuat(t.rotation));
  // The rotation's matrix as BoxExtents writes it: each axis' own component, the one after it and
  // the one before it.
  const Lanes yzx = Lanes::Shuffle<1, 2, 0, 3>(rot), zxy = Lanes::Shuffle<2, 0, 1, 3>(rot);
  const Lanes w = Lanes::Shuffle<3, 3, 3, 3>(rot), two = Lanes::All(2.0f);
  const Lanes own = Lanes::All(1.0f) + (Negate(yzx * yzx) - zxy * zxy) * two;
  const Lanes after = (zxy * w + Lanes::Shuffle<0, 1, 0, 3>(rot) * Lanes::Shuffle<1, 2, 2, 3>(rot)) * two;
  const Lanes before = (Lanes::Shuffle<0, 0, 1, 3>(rot) * Lanes::Shuffle<2, 1, 2, 3>(rot) - yzx * w) * two;
  // Column k, lane i: s's axis i dotted with t's axis k.
  const Lanes col0 = Lanes::Shuffle2<0, 1, 0, 0>(Lanes::Low(own, after), before);
  const Lanes col1 = Lanes::Shuffle2<2, 3, 1, 1>(Lanes::Low(before, own), after);
  const Lanes col2 = Lanes::Shuffle2<0, 1, 2, 2>(Lanes::High(after, before), own);
  const Lanes ts = Rotate(qs, lb);  // lane i: s's axis i dotted with the way between
  const Lanes lslack = Lanes::All(slack);
  const Lanes ac0 = Fabs(col0), ac1 = Fabs(col1), ac2 = Fabs(col2);
  const Lanes rb = (Spread<0>(th) * ac0 + Spread<1>(th) * ac1) + Spread<2>(th) * ac2;
  if (AnyAbove((Fabs(ts) - sh) - rb, lslack)) return 1;
  Lanes row0, row1, row2;
  Transpose(col0, col1, col2, row0, row1, row2);
  const Lanes ar0 = Fabs(row0), ar1 = Fabs(row1), ar2 = Fabs(row2);
  const Lanes ra = (Spread<0>(sh) * ar0 + Spread<1>(sh) * ar1) + Spread<2>(sh) * ar2;
  const Lanes tt = (row0 * Spread<0>(ts) + row1 * Spread<1>(ts)) + row2 * Spread<2>(ts);
  if (AnyAbove((Fabs(tt) - th) - ra, lslack)) return 1;
  if (EdgesApart(row0, row1, row2, ar0, ar1, ar2, sh, th, ts, lslack)) return 1;
  if (!inside) return 0;
  // The points Inside tries, in s's frame.
  auto least = [](Lanes room) { return std::min({room.Get<0>(), room.Get<1>(), room.Get<2>()}); };
  auto inT = [&](Lanes p) {
    const Lanes d = p - ts;
    return (row0 * Spread<0>(d) + row1 * Spread<1>(d)) + row2 * Spread<2>(d);
  };
  auto inBoth = [&](Lanes p) { return least(sh - Fabs(p)) > slack && least(th - Fabs(inT(p))) > slack; };
  const Lanes half = Lanes::All(0.5f);
  if (inBoth(ts) || inBoth(Lanes::Zero()) || inBoth(ts * half)) return -1;
  auto longest = [](const Vec3& h) { return h.x >= h.y && h.x >= h.z ? 0 : h.y >= h.z ? 1 : 2; };
  const int ks = longest(s.b), kt = longest(t.b);
  Vec3 s1{0, 0, 0}, tk, tc;
  s1[ks] = s.b[ks];
  const Lanes cols[3] = {col0, col1, col2};
  (cols[kt] * Lanes::All(t.b[kt])).Store3(tk);
  ts.Store3(tc);
  const Vec3 s0 = -s1, t0 = tc - tk, t1 = tc + tk;
  float u, v;
  ClosestSegmentSegment(s0, s1, t0, t1, u, v);
  Lanes p = Lanes::Load3((s0 + (s1 - s0) * u + t0 + (t1 - t0) * v) * 0.5f);
  if (inBoth(p)) return -1;
  const Vec3 roomS = glm::max(s.b - 2 * slack, Vec3(0)), roomT = glm::max(t.b - 2 * slack, Vec3(0));
  const Lanes hiS = Lanes::Load3(roomS), hiT = Lanes::Load3(roomT), loS = Negate(hiS), loT = Negate(hiT);
  // Taken back and forth for longer than BoxSurelySide does: each round is a few products here,
  // where the full test takes thousands, and a blade across a shield often wants a dozen.
  for (int k = 0; k < 32; ++k) {
    const Lanes q = GlmMin(GlmMax(inT(GlmMin(GlmMax(p, loS), hiS)), loT), hiT);
    p = ((ts + col0 * Spread<0>(q)) + col1 * Spread<1>(q)) + col2 * Spread<2>(q);
    if (inBoth(p)) return -1;
  }
  return 0;
}

// Where two boxes are surely apart (+1) or surely touch (-1) by BoxBox's tests; 0 where only they
// can tell. Most pairs of weapons whose bounds touch are plainly one or the other, and this takes
// no roots or divisions for most of them: the axes are tried through the dots of one box's axes
// with the other's, each axis' spans scaled by its length rather than divided by it.
//
// Apart: along one of BoxBox's axes the spans lie further apart than kBoxSlack of the boxes' sizes
// and distance, far beyond the roundings of the spans and of the axis' direction and length; BoxBox
// tries every axis until one is apart, so it answers the same (an edge axis it passes by, shorter
// than a hundred-thousandth, scales the spans' distance down too far to show that much).
// Touching: some point lies inside both boxes by more than that, so a ball around it lies in both,
// and along every axis the two spans overlap by at least the ball's width, whatever the axis'
// direction and however roughly its length came out. All of this takes the boxes' axes to be
// square to each other and of length one to within a few hundred-thousandths, which puts the spans
// out by a part in thirty thousand at most (kBoxSlack is seven times that): the caller makes sure of
// it. NaNs fail the compares, and BoxBox answers.
int BoxSurelySide(const Box& s, const Box& t) {
  const Vec3 between = t.a - s.a;
  const Vec3 hs = glm::abs(s.half), ht = glm::abs(t.half);
  const float slack = kBoxSlack * (hs.x + hs.y + hs.z + ht.x + ht.y + ht.z + std::fabs(between.x) +
                                   std::fabs(between.y) + std::fabs(between.z));
  // All fifteen axes at once, in lanes: each value is the scalar one bit for bit (the same
  // products, summed in the same order), and which axis shows the gap does not change the answer.
  // Row i of the dots of s's axes with t's holds lane k; column k holds lane i.
  const Lanes at0 = t.row[0], at1 = t.row[1], at2 = t.row[2];
  const Lanes sx = s.col[0], sy = s.col[1], sz = s.col[2], tx = t.col[0], ty = t.col[1], tz = t.col[2];
  auto dots = [](Lanes x, Lanes y, Lanes z, Lanes with) {
    return (x * Spread<0>(with) + y * Spread<1>(with)) + z * Spread<2>(with);
  };
  // The columns only: s's faces settle most pairs, and the rows are their transpose (the same
  // products, each pair of factors the other way round, summed in the same order).
  const Lanes col0 = dots(sx, sy, sz, at0), col1 = dots(sx, sy, sz, at1), col2 = dots(sx, sy, sz, at2);
  const Lanes ac0 = Fabs(col0), ac1 = Fabs(col1), ac2 = Fabs(col2);
  const Lanes lb = Lanes::Load3(between), sh = s.halves, th = t.halves;
  const Lanes ts = dots(sx, sy, sz, lb);
  const Lanes lslack = Lanes::All(slack);
  // s's faces (lane i), then t's (lane k).
  const Lanes rb = (Spread<0>(th) * ac0 + Spread<1>(th) * ac1) + Spread<2>(th) * ac2;
  if (AnyAbove((Fabs(ts) - sh) - rb, lslack)) return 1;
  Lanes row0, row1, row2;
  Transpose(col0, col1, col2, row0, row1, row2);
  const Lanes ar0 = Fabs(row0), ar1 = Fabs(row1), ar2 = Fabs(row2);
  const Lanes ra = (Spread<0>(sh) * ar0 + Spread<1>(sh) * ar1) + Spread<2>(sh) * ar2;
  if (AnyAbove((Fabs(dots(tx, ty, tz, lb)) - th) - ra, lslack)) return 1;
  if (EdgesApart(row0, row1, row2, ar0, ar1, ar2, sh, th, ts, lslack)) return 1;
  // std::min(Depth(s, x), Depth(t, x)) > slack, the second asked only where it can matter.
  auto inBoth = [&](Lanes x) {
    const float ds = Depth(s, x);
    if (!(ds > slack)) return false;
    const float dt = Depth(t, x);
    return !(dt < ds) || dt > slack;
  };
  if (inBoth(t.centre) || inBoth(s.centre) || inBoth(s.centre + lb * Lanes::All(0.5f))) return -1;
  // Weapons cross: where the boxes' long axes pass closest.
  auto longest = [](const Box& b) {
    return b.half.x >= b.half.y && b.half.x >= b.half.z ? 0 : b.half.y >= b.half.z ? 1 : 2;
  };
  const int ks = longest(s), kt = longest(t);
  const Vec3 sk = s.Axis(ks), tk = t.Axis(kt);
  const Vec3 s0 = s.a - sk * s.half[ks], s1 = s.a + sk * s.half[ks];
  const Vec3 t0 = t.a - tk * t.half[kt], t1 = t.a + tk * t.half[kt];
  float u, v;
  ClosestSegmentSegment(s0, s1, t0, t1, u, v);
  Vec3 x = (s0 + (s1 - s0) * u + t0 + (t1 - t0) * v) * 0.5f;
  Lanes lx = Lanes::Load3(x);
  if (inBoth(lx)) return -1;
  // Blades that only just cross: that point taken into each box in turn, a little way in from
  // its faces, finds room inside both where there is some. (glm::clamp, as GLM's min of its max.)
  const Vec3 inS = glm::max(s.half - 2 * slack, Vec3(0)), inT = glm::max(t.half - 2 * slack, Vec3(0));
  const Lanes hiS = Lanes::Load3(inS), hiT = Lanes::Load3(inT), loS = Negate(hiS), loT = Negate(hiT);
  for (int k = 0; k < 3; ++k) {
    lx = ToWorld(s, GlmMin(GlmMax(ToLocal(s, lx), loS), hiS));
    lx = ToWorld(t, GlmMin(GlmMax(ToLocal(t, lx), loT), hiT));
    if (inBoth(lx)) return -1;
  }
  return 0;
}

// Separating axes of two boxes; the axis of least overlap gives the contact.
bool BoxBox(const Box& s, const Box& t, Contact* c, bool quick = true) {
  if (quick) {
    // A contact wants the full test's axis of least overlap.
    const int side = BoxSurelySide(s, t);
    if (side > 0 || (side < 0 && !c)) return side < 0;
  }
  const Vec3 sAxis[3] = {s.Axis(0), s.Axis(1), s.Axis(2)}, tAxis[3] = {t.Axis(0), t.Axis(1), t.Axis(2)};
  const Vec3 between = t.a - s.a;
  float least = INFINITY;
  Vec3 bestAxis{1, 0, 0};
  auto test = [&](Vec3 axis) {
    const float len2 = glm::dot(axis, axis);
    if (len2 < 1e-10f) return true;  // parallel edges: covered by the face axes
    axis /= std::sqrt(len2);
    float ra = 0, rb = 0;
    for (int k = 0; k < 3; ++k) {
      ra += s.half[k] * std::fabs(glm::dot(sAxis[k], axis));
      rb += t.half[k] * std::fabs(glm::dot(tAxis[k], axis));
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
    if (!test(sAxis[i]) || !test(tAxis[i])) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!test(glm::cross(sAxis[i], tAxis[j]))) return false;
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
  if (s.box && t.box) {
    // A rotation within a few millionths of length one (as rounding leaves the rotations of bones
    // placed on bones: a millionth and a half at most in a battle) turns the unit axes into ones
    // square to each other and as long, to within a few hundred-thousandths.
    auto nearUnit = [](const Quat& q) { return std::fabs(glm::dot(q, q) - 1.0f) < 4e-6f; };
    const bool quick = nearUnit(s.rotation) && nearUnit(t.rotation);
    bool tried = false;
    if (quick) {
      const int side = BoxesSurelySide(s, t, !c, tried);
      if (side != 0) return side < 0;
    }
    // Tried already: BoxSurelySide would tell no more.
    return BoxBox(Box(s), Box(t), c, quick && !tried);
  }
  if (!s.box) return SweptBox(s, Box(t), c);
  const bool hit = SweptBox(t, Box(s), c);
  if (hit && c) c->normal = -c->normal;
  return hit;
}

bool BoxTouchesBoxFully(const WorldShape& s, const WorldShape& t) {
  return BoxBox(Box(s), Box(t), nullptr, false);
}

bool SweptTouchesBoxFully(const WorldShape& swept, const WorldShape& box) {
  return SweptBox(swept, Box(box), nullptr, false);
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
    const Vec3 axis[3] = {bx.Axis(0), bx.Axis(1), bx.Axis(2)};
    const Vec3 ld{glm::dot(d, axis[0]), glm::dot(d, axis[1]), glm::dot(d, axis[2])};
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
    normal = axis[enterAxis] * (ld[enterAxis] > 0 ? -1.0f : 1.0f);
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
