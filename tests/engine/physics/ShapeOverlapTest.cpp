// The quick answers for shapes plainly apart or plainly touching must be the full tests' answers, to
// the bit, including where the two barely touch and far from the origin.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/physics/WorldShape.h"

namespace {

using namespace engine;
using engine::physics_detail::BoxTouchesBoxFully;
using engine::physics_detail::Contact;
using engine::physics_detail::Overlap;
using engine::physics_detail::SweptTouchesBoxFully;
using engine::physics_detail::WorldShape;

WorldShape MakeBox(const Vec3& centre, const Vec3& half, const Quat& rotation) {
  WorldShape s;
  s.box = 1;
  s.a = centre;
  s.b = half;
  s.rotation = rotation;
  return s;
}

WorldShape MakeSwept(const Vec3& a, const Vec3& b, float radius) {
  WorldShape s;
  s.a = a;
  s.b = b;
  s.radius = radius;
  return s;
}

// Every way the pair loop and the notices ask, either way round, against the full test.
void ExpectSameAnswer(const WorldShape& swept, const WorldShape& box, const char* what) {
  const bool full = SweptTouchesBoxFully(swept, box);
  Contact c;
  EXPECT_EQ(Overlap(swept, box, nullptr), full) << what;
  EXPECT_EQ(Overlap(box, swept, nullptr), full) << what;
  EXPECT_EQ(Overlap(swept, box, &c), full) << what;
  EXPECT_EQ(Overlap(box, swept, &c), full) << what;
}

struct Rng {
  uint64_t state;
  float Uniform() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<float>(state >> 40) / static_cast<float>(1u << 24);
  }
  float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }
  Quat Rotation() {
    const Quat q{Range(-1, 1), Range(-1, 1), Range(-1, 1), Range(-1, 1)};
    return glm::length(q) > 1e-3f ? glm::normalize(q) : Quat{1, 0, 0, 0};
  }
};

// A point `gap` beyond face `axis` (sign `side`) of the box, at box-local (u, v) across the face,
// and a direction along that face: a shape swept from there is exactly `gap` from the box's face.
struct FacePoint {
  Vec3 point, along;
};
FacePoint OffFace(const WorldShape& box, int axis, float side, float gap, float u, float v) {
  Vec3 local{u * box.b.x, u * box.b.y, u * box.b.z};
  local[(axis + 2) % 3] = v * box.b[(axis + 2) % 3];
  local[axis] = side * (box.b[axis] + gap);
  Vec3 along{0, 0, 0};
  along[(axis + 1) % 3] = box.b[(axis + 1) % 3] * 0.5f;
  return {box.a + box.rotation * local, box.rotation * along};
}

// Spheres and capsules set off each face of a tilted weapon by the radius times (1 + e): the ones
// just in, on, and just out, where rounding decides, and the ones plainly out the quick answer
// takes.
TEST(SweptAgainstBox, AgreesWithTheFullTestAtEachFace) {
  const float kRel[] = {-1e-2f, -1e-5f, -1e-7f, 0, 1e-7f, 1e-6f, 1e-5f, 2e-5f, 1e-4f, 1e-2f, 1.0f};
  const Vec3 kAt[] = {{0.3f, 1.1f, -0.4f}, {1500.25f, 0.9f, -2750.5f}};
  const float kRadius[] = {0.05f, 0.5f};
  const Quat tilt = glm::angleAxis(0.7f, glm::normalize(Vec3{1, 2, 3}));
  for (const Vec3& at : kAt) {
    const WorldShape box = MakeBox(at, {0.05f, 0.08f, 0.6f}, tilt);
    for (float radius : kRadius)
      for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f})
          for (float e : kRel) {
            const FacePoint f = OffFace(box, axis, side, radius * (1 + e), 0.3f, -0.6f);
            ExpectSameAnswer(MakeSwept(f.point, f.point, radius), box, "sphere");
            ExpectSameAnswer(MakeSwept(f.point - f.along, f.point + f.along, radius), box, "capsule");
          }
  }
  // Well in and well out, so that the table above cannot pass by both answers going one way.
  const WorldShape box = MakeBox(kAt[0], {0.05f, 0.08f, 0.6f}, tilt);
  const FacePoint in = OffFace(box, 2, 1, 0.4f, 0, 0), out = OffFace(box, 2, 1, 0.6f, 0, 0);
  EXPECT_TRUE(SweptTouchesBoxFully(MakeSwept(in.point, in.point, 0.5f), box));
  EXPECT_FALSE(SweptTouchesBoxFully(MakeSwept(out.point, out.point, 0.5f), box));
}

// Upright bodies against boxes turned every way, their bounds near or touching, on a battlefield's
// coordinates, and segments set off faces by gaps spread over many sizes around the radius.
TEST(SweptAgainstBox, AgreesWithTheFullTestOnManyPairs) {
  Rng rng{0x9E3779B97F4A7C15ull};
  int touching = 0, apart = 0;
  for (int k = 0; k < 60000; ++k) {
    const Vec3 base{rng.Range(-3000, 3000), rng.Range(0, 3), rng.Range(-3000, 3000)};
    const Vec3 half{rng.Range(0.01f, 0.8f), rng.Range(0.01f, 0.8f), rng.Range(0.01f, 1.2f)};
    const WorldShape box = MakeBox(base, half, rng.Rotation());
    const float radius = rng.Range(0.05f, 1.0f);
    WorldShape swept;
    if (k % 2 == 0) {
      const Vec3 foot = base + Vec3{rng.Range(-2, 2), rng.Range(-2.5f, 0.5f), rng.Range(-2, 2)};
      swept = MakeSwept(foot, foot + Vec3{0, rng.Range(0, 2), 0}, radius);
    } else {
      const float gap = radius * (1 + std::ldexp(rng.Range(-1, 1), -static_cast<int>(rng.Range(0, 24))));
      const FacePoint f = OffFace(box, k / 2 % 3, k / 6 % 2 ? 1.0f : -1.0f, gap, rng.Range(-1.5f, 1.5f),
                                  rng.Range(-1.5f, 1.5f));
      swept = MakeSwept(f.point, f.point + f.along * rng.Range(-2, 2), radius);
    }
    const bool full = SweptTouchesBoxFully(swept, box);
    touching += full;
    apart += !full;
    ASSERT_EQ(Overlap(swept, box, nullptr), full) << "pair " << k;
    ASSERT_EQ(Overlap(box, swept, nullptr), full) << "pair " << k;
  }
  // Both answers come up often.
  EXPECT_GT(touching, 10000);
  EXPECT_GT(apart, 10000);
}

bool SameBits(const Vec3& a, const Vec3& b) {
  return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
         std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
         std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

// Every test works from a box's axes: they must be its rotation applied to the unit axes as GLM
// gives them, to the bit (zeros' signs too). A ray straight at a face reports that face's axis
// as its normal, unchanged.
TEST(BoxAxes, AreTheRotatedUnitAxesToTheBit) {
  std::vector<Quat> rotations = {
      {1, 0, 0, 0},
      {1, -0.0f, -0.0f, -0.0f},
      {-1, 0, -0.0f, 0},
      {0.70710677f, 0, 0.70710677f, 0},
      {0.70710677f, -0.0f, -0.70710677f, -0.0f},
      {0.5f, 0.5f, -0.5f, 0.5f},
      {0.0f, 1.0f, 0.0f, -0.0f},
  };
  Rng rng{0x9E3779B97F4A7C15ull};
  for (int k = 0; k < 400; ++k) {
    Quat q = rng.Rotation();
    if (k % 3 == 0) q *= 1.0f + rng.Range(-4e-6f, 4e-6f);  // a little off length one
    rotations.push_back(q);
  }
  const Vec3 half{0.3f, 0.7f, 1.1f};
  const Vec3 centre{-120.5f, 1.25f, 310.75f};
  const Vec3 units[] = {kRight, kUp, kForward};
  for (size_t r = 0; r < rotations.size(); ++r) {
    const WorldShape box = MakeBox(centre, half, rotations[r]);
    for (int j = 0; j < 3; ++j) {
      const Vec3 axis = rotations[r] * units[j];
      float t;
      Vec3 normal;
      ASSERT_TRUE(engine::physics_detail::Raycast(box, centre + axis * (half[j] + 5), -axis, 100, t, normal))
          << "rotation " << r << " axis " << j;
      EXPECT_TRUE(SameBits(normal, axis)) << "rotation " << r << " axis " << j;
    }
  }
}

// A NaN or an infinity in any field of the body or the box, on pairs apart, touching and one
// inside the other: whatever the full test says, the quick one says too.
TEST(SweptAgainstBox, AgreesWithTheFullTestWithNaNsAndInfinities) {
  const float kOdd[] = {std::nanf(""), INFINITY, -INFINITY};
  const Quat tilt = glm::angleAxis(0.7f, glm::normalize(Vec3{1, 2, -1}));
  const WorldShape box = MakeBox({10, 1, -4}, {0.05f, 0.06f, 0.8f}, tilt);
  const WorldShape bodies[] = {
      MakeSwept({10.3f, 0.2f, -4}, {10.3f, 1.8f, -4}, 0.3f),
      MakeSwept({13, 0.2f, -4}, {13, 1.8f, -4}, 0.3f),
      MakeSwept({10, 0.9f, -4}, {10.01f, 1.1f, -4}, 0.01f),
  };
  for (const WorldShape& body : bodies)
    for (float odd : kOdd)
      for (int field = 0; field < 17; ++field) {
        WorldShape swept = body, b = box;
        if (field < 3) {
          swept.a[field] = odd;
        } else if (field < 6) {
          swept.b[field - 3] = odd;
        } else if (field == 6) {
          swept.radius = odd;
        } else if (field < 10) {
          b.a[field - 7] = odd;
        } else if (field < 13) {
          b.b[field - 10] = odd;
        } else {
          b.rotation[field - 13] = odd;
        }
        ExpectSameAnswer(swept, b, "odd field");
      }
}

void ExpectSameBoxAnswer(const WorldShape& s, const WorldShape& t, const char* what) {
  const bool full = BoxTouchesBoxFully(s, t);
  Contact c;
  EXPECT_EQ(Overlap(s, t, nullptr), full) << what;
  EXPECT_EQ(Overlap(t, s, nullptr), full) << what;
  EXPECT_EQ(Overlap(s, t, &c), full) << what;
}

// Two blades set face to face, and crossed edge to edge, at gaps of (1 + e) times a small gap
// either way of touching: what decides is the face axis in the one, an edge axis in the other.
TEST(BoxAgainstBox, AgreesWithTheFullTestFaceToFaceAndEdgeToEdge) {
  const float kRel[] = {-1.0f, -1e-2f, -1e-4f, -1e-6f, 0, 1e-6f, 1e-4f, 1e-3f, 1e-2f, 1.0f};
  const Vec3 kAt[] = {{0.2f, 1.0f, 0.4f}, {-2250.5f, 1.2f, 1750.25f}};
  const Vec3 half{0.04f, 0.05f, 0.6f};
  const Quat tilt = glm::angleAxis(0.4f, glm::normalize(Vec3{2, 1, -1}));
  for (const Vec3& at : kAt) {
    const WorldShape a = MakeBox(at, half, tilt);
    for (float e : kRel) {
      const float gap = 0.01f * e;
      for (int axis = 0; axis < 3; ++axis) {
        Vec3 off{0, 0, 0};
        off[axis] = 2 * half[axis] + gap;
        ExpectSameBoxAnswer(a, MakeBox(at + tilt * off, half, tilt), "faces");
      }
      // Crossed at right angles, their long edges a gap apart along what is square to both.
      const Quat crossed = tilt * glm::angleAxis(1.5707964f, Vec3{1, 0, 0});
      const Vec3 off = tilt * Vec3{2 * half.x + gap, 0, 0};
      ExpectSameBoxAnswer(a, MakeBox(at + off, half, crossed), "crossed");
      const Quat skew = tilt * glm::angleAxis(0.8f, Vec3{0, 1, 0}) * glm::angleAxis(0.9f, Vec3{1, 0, 0});
      ExpectSameBoxAnswer(a, MakeBox(at + tilt * Vec3{half.x + gap, half.y + gap, 0}, half, skew), "skew");
    }
  }
}

// A NaN or an infinity in any field of either box, on pairs apart, crossed and one inside the
// other: whatever the full test says, the quick one says too.
TEST(BoxAgainstBox, AgreesWithTheFullTestWithNaNsAndInfinities) {
  const float kOdd[] = {std::nanf(""), INFINITY, -INFINITY};
  const Quat tilt = glm::angleAxis(0.7f, glm::normalize(Vec3{1, 2, -1}));
  const WorldShape a = MakeBox({10, 1, -4}, {0.05f, 0.06f, 0.8f}, tilt);
  const WorldShape others[] = {
      MakeBox({10.5f, 1.1f, -4}, {0.05f, 0.06f, 0.8f}, tilt * glm::angleAxis(1.2f, Vec3{1, 0, 0})),
      MakeBox({13, 1, -4}, {0.05f, 0.06f, 0.8f}, tilt),
      MakeBox({10, 1, -4}, {0.01f, 0.01f, 0.1f}, tilt),
  };
  for (const WorldShape& b : others)
    for (float odd : kOdd)
      for (int field = 0; field < 10; ++field)
        for (int which = 0; which < 2; ++which) {
          WorldShape s = a, t = b;
          WorldShape& bad = which ? t : s;
          if (field < 3) {
            bad.a[field] = odd;
          } else if (field < 6) {
            bad.b[field - 3] = odd;
          } else {
            bad.rotation[field - 6] = odd;
          }
          ExpectSameBoxAnswer(s, t, "odd field");
        }
}

// Boxes whose sizes and distance run up to where their products overflow, crossed, a little
// apart and far apart: the quick tests leave the largest to the full test, and answer as it does.
TEST(BoxAgainstBox, AgreesWithTheFullTestAtHugeSizes) {
  const float kScale[] = {1e14f, 1e16f, 1e20f, 1e30f, 1e36f, 3e37f};
  const Quat tilt = glm::angleAxis(0.7f, glm::normalize(Vec3{1, 2, -1}));
  const Quat crossed = tilt * glm::angleAxis(1.2f, Vec3{1, 0, 0});
  const Vec3 kOff[] = {{0.02f, 0.01f, 0}, {0.9f, 0.5f, -0.4f}, {3, 0, 0}, {-9, 4, 7}};
  int touching = 0;
  for (float scale : kScale)
    for (const Vec3& off : kOff) {
      const Vec3 at{scale, 0.5f * scale, -scale};
      const WorldShape a = MakeBox(at, Vec3{0.05f, 0.06f, 0.8f} * scale, tilt);
      const WorldShape b = MakeBox(at + off * scale, Vec3{0.04f, 0.07f, 0.9f} * scale, crossed);
      touching += BoxTouchesBoxFully(a, b);
      ExpectSameBoxAnswer(a, b, "huge");
    }
  EXPECT_GT(touching, 0);
  // Ends of the range of floats: the way between overflows.
  ExpectSameBoxAnswer(MakeBox({3e38f, 0, 0}, {1e37f, 1e37f, 1e37f}, tilt),
                      MakeBox({-3e38f, 0, 0}, {1e37f, 1e37f, 1e37f}, crossed), "overflow");
}

// Weapons turned every way against each other, near enough that their bounds touch, on a
// battlefield's coordinates; a quarter moved to just where they begin to touch; some with rotations
// a little off length one, which only the full test takes, and some nearly parallel, whose edge
// axes the full test passes by.
TEST(BoxAgainstBox, AgreesWithTheFullTestOnManyPairs) {
  Rng rng{0xD1B54A32D192ED03ull};
  int touching = 0, apart = 0;
  for (int k = 0; k < 24000; ++k) {
    const Vec3 base{rng.Range(-3000, 3000), rng.Range(0, 3), rng.Range(-3000, 3000)};
    const Vec3 ha{rng.Range(0.01f, 0.3f), rng.Range(0.01f, 0.3f), rng.Range(0.05f, 1.2f)};
    const Vec3 hb{rng.Range(0.01f, 0.3f), rng.Range(0.01f, 0.3f), rng.Range(0.05f, 1.2f)};
    const Quat qa = rng.Rotation();
    Quat qb = k % 7 == 0 ? qa * glm::angleAxis(rng.Range(-1e-3f, 1e-3f), Vec3{0, 1, 0}) : rng.Rotation();
    if (k % 11 == 0) qb *= 1.0f + rng.Range(-1e-4f, 1e-4f);
    Vec3 off{rng.Range(-0.9f, 0.9f), rng.Range(-0.9f, 0.9f), rng.Range(-0.9f, 0.9f)};
    const WorldShape a = MakeBox(base, ha, qa);
    if (k % 4 == 0) {
      // Moved along the same line to just where they begin or stop touching.
      float in = 0, out = 4;
      for (int step = 0; step < 20; ++step) {
        const float mid = 0.5f * (in + out);
        (BoxTouchesBoxFully(a, MakeBox(base + off * mid, hb, qb)) ? in : out) = mid;
      }
      off *= k % 8 == 0 ? in : out;
    }
    const WorldShape b = MakeBox(base + off, hb, qb);
    const bool full = BoxTouchesBoxFully(a, b);
    touching += full;
    apart += !full;
    ASSERT_EQ(Overlap(a, b, nullptr), full) << "pair " << k;
    ASSERT_EQ(Overlap(b, a, nullptr), full) << "pair " << k;
  }
  EXPECT_GT(touching, 3000);
  EXPECT_GT(apart, 3000);
}

// An upright body against a weapon turned only about the vertical takes a shortcut of its own; it
// must answer as it always has, written here with std::max, to the bit: on the faces exactly, a
// rounding either side of them, with NaNs, and over many pairs.
bool FormerUprightAnswer(const WorldShape& s, const WorldShape& box) {
  const float w = box.rotation.w, x = box.rotation.x, y = box.rotation.y, z = box.rotation.z;
  const float rightX = 1.0f + (-(y * y) - z * z) * 2.0f, rightZ = (x * z - y * w) * 2.0f;
  const float forwardX = (y * w + x * z) * 2.0f, forwardZ = 1.0f + (-(x * x) - y * y) * 2.0f;
  const float dx = s.a.x - box.a.x, dz = s.a.z - box.a.z;
  const float gx = std::max(0.0f, std::fabs(dx * rightX + dz * rightZ) - box.b.x);
  const float gz = std::max(0.0f, std::fabs(dx * forwardX + dz * forwardZ) - box.b.z);
  const float lo = std::min(s.a.y, s.b.y), hi = std::max(s.a.y, s.b.y);
  const float gy = std::max({0.0f, box.a.y - box.b.y - hi, lo - box.a.y - box.b.y});
  return gx * gx + gy * gy + gz * gz <= s.radius * s.radius;
}

TEST(UprightAgainstTurnedBox, AnswersAsBefore) {
  const float kNaN = std::nanf("");
  const WorldShape box = MakeBox({2.0f, 1.0f, -3.0f}, {0.15f, 0.15f, 0.6f}, glm::angleAxis(0.8f, kUp));
  const WorldShape square = MakeBox({2.0f, 1.0f, -3.0f}, {0.15f, 0.15f, 0.6f}, Quat{1, 0, 0, 0});
  struct Case {
    Vec3 foot;
    float height, radius;
  };
  const float up = 1.0f + 0.15f, side = 2.0f + 0.15f + 0.5f;
  const Case kCases[] = {
      {{side, 0, -3.0f}, 1, 0.5f},                                // touching a face exactly
      {{std::nextafter(side, 9.0f), 0, -3.0f}, 1, 0.5f},          // a rounding beyond it
      {{std::nextafter(side, 0.0f), 0, -3.0f}, 1, 0.5f},          // a rounding inside it
      {{2.0f, up + 0.5f, -3.0f}, 1, 0.5f},                        // on the top exactly
      {{2.0f, std::nextafter(up + 0.5f, 9.0f), -3.0f}, 1, 0.5f},  // just above it
      {{2.0f, -2.15f, -3.0f}, 1.5f, 0.5f},                        // under it, the top end touching
      {{2.0f, 0.5f, -3.0f}, 0, 0},                                // a point inside
      {{kNaN, 0.5f, -3.0f}, 1, 0.5f},                             // broken coordinates
      {{2.0f, kNaN, -3.0f}, 1, 0.5f},
      {{2.0f, 0.5f, -3.0f}, kNaN, 0.5f},
  };
  // Turns whose sine or cosine term is a zero, zeros of either sign off the vertical, a turn a
  // little off length one: the shortcut drops the terms those zeros make.
  const Vec3 at{2.0f, 1.0f, -3.0f}, half{0.15f, 0.15f, 0.6f};
  const WorldShape kBoxes[] = {box,
                               square,
                               MakeBox(at, half, Quat{0, 0, 1, 0}),
                               MakeBox(at, half, Quat{-1, -0.0f, 0, -0.0f}),
                               MakeBox(at, half, Quat{0, -0.0f, -1, 0}),
                               MakeBox(at, half, Quat{0.70710677f, -0.0f, 0.70710677f, -0.0f}),
                               MakeBox(at, half, glm::angleAxis(0.8f, kUp) * 1.0001f)};
  for (const Case& c : kCases)
    for (const WorldShape& b : kBoxes) {
      const WorldShape s = MakeSwept(c.foot, c.foot + Vec3{0, c.height, 0}, c.radius);
      EXPECT_EQ(Overlap(s, b, nullptr), FormerUprightAnswer(s, b)) << c.foot.x << " " << c.foot.y;
      EXPECT_EQ(Overlap(b, s, nullptr), FormerUprightAnswer(s, b)) << c.foot.x << " " << c.foot.y;
    }
  Rng rng{0xD1B54A32D192ED03ull};
  int touching = 0;
  for (int k = 0; k < 40000; ++k) {
    const Vec3 base{rng.Range(-3000, 3000), rng.Range(0, 2), rng.Range(-3000, 3000)};
    const Vec3 half{rng.Range(0.01f, 0.5f), rng.Range(0.01f, 0.5f), rng.Range(0.1f, 1.0f)};
    Quat turn = glm::angleAxis(rng.Range(-4, 4), kUp) * (1.0f + rng.Range(-1e-4f, 1e-4f));
    if (k % 3 == 0) turn.x = -0.0f;
    if (k % 5 == 0) turn.z = -0.0f;
    const WorldShape b = MakeBox(base, half, turn);
    const Vec3 foot = base + Vec3{rng.Range(-2, 2), rng.Range(-3, 1), rng.Range(-2, 2)};
    const WorldShape s = MakeSwept(foot, foot + Vec3{0, rng.Range(0, 2), 0}, rng.Range(0.1f, 1.0f));
    const bool former = FormerUprightAnswer(s, b);
    touching += former;
    ASSERT_EQ(Overlap(s, b, nullptr), former) << "pair " << k;
  }
  EXPECT_GT(touching, 5000);
  EXPECT_LT(touching, 35000);
}

// The shortcuts for upright shapes read only one end's ground position and only the turn about the
// vertical: a shape leaning along one ground axis alone, or a box tipped about one alone, must not
// take them. Each case touches only where the lean or the tip is counted.
TEST(UprightShortcuts, TakenOnlyForUprightShapes) {
  const float kQuarter = 1.5707964f;
  struct BoxCase {
    const char* what;
    Vec3 foot, head;
    Quat turn;
  };
  const BoxCase kBoxCases[] = {
      {"box tipped about z", {0.8f, -0.5f, 0}, {0.8f, 0.5f, 0}, glm::angleAxis(kQuarter, kForward)},
      {"box tipped about x", {0, -0.5f, 0.8f}, {0, 0.5f, 0.8f}, glm::angleAxis(kQuarter, kRight)},
      {"body leaning along x", {2, -0.5f, 0}, {0, 0.5f, 0}, Quat{1, 0, 0, 0}},
      {"body leaning along z", {0, -0.5f, 2}, {0, 0.5f, 0}, Quat{1, 0, 0, 0}},
  };
  for (const BoxCase& c : kBoxCases) {
    const WorldShape box = MakeBox({0, 0, 0}, {0.1f, 1.0f, 0.1f}, c.turn);
    const WorldShape body = MakeSwept(c.foot, c.head, 0.1f);
    ASSERT_TRUE(SweptTouchesBoxFully(body, box)) << c.what;
    EXPECT_TRUE(Overlap(body, box, nullptr)) << c.what;
    EXPECT_TRUE(Overlap(box, body, nullptr)) << c.what;
  }
  // Two bodies: one upright, the other leaning so that only its far end reaches the first.
  const Vec3 kLeans[] = {{2, 0, 0}, {0, 0, 2}, {-2, 0, 0}, {0, 0, -2}};
  for (const Vec3& lean : kLeans) {
    const WorldShape upright = MakeSwept({0, 0, 0}, {0, 2, 0}, 0.2f);
    const WorldShape leaning = MakeSwept(lean, {0, 1, 0}, 0.2f);
    for (bool first : {true, false}) {
      Contact c;
      EXPECT_TRUE(first ? Overlap(leaning, upright, &c) : Overlap(upright, leaning, &c)) << lean.x << lean.z;
      EXPECT_TRUE(first ? Overlap<false>(leaning, upright, &c) : Overlap<false>(upright, leaning, &c))
          << lean.x << lean.z;
      EXPECT_NEAR(c.depth, 0.4f, 1e-5f) << lean.x << lean.z;
    }
  }
}

// The pair loop asks two swept shapes for their contact without its point: the same answer, normal
// and depth to the bit, as the full contact.
TEST(SweptAgainstSwept, ContactWithoutPointAsFull) {
  Rng rng{0x2545F4914F6CDD1Dull};
  int touching = 0;
  for (int k = 0; k < 20000; ++k) {
    const Vec3 base{rng.Range(-3000, 3000), rng.Range(0, 2), rng.Range(-3000, 3000)};
    const Vec3 tip{rng.Range(-1, 1), rng.Range(0, 2), rng.Range(-1, 1)};
    // Upright ones mostly, as armies are; some leaning; some on one spot.
    const Vec3 lean = k % 4 == 0 ? tip : Vec3{0, tip.y, 0};
    const Vec3 other = base + Vec3{rng.Range(-2, 2), rng.Range(-2, 2), rng.Range(-2, 2)};
    const WorldShape s = MakeSwept(base, base + lean, rng.Range(0.1f, 1.0f));
    const WorldShape t =
        MakeSwept(other, k % 7 == 0 ? other : other + Vec3{0, rng.Range(0, 2), 0}, rng.Range(0.1f, 1.0f));
    Contact full, quick;
    const bool hit = Overlap(s, t, &full);
    touching += hit;
    ASSERT_EQ(Overlap<false>(s, t, &quick), hit) << "pair " << k;
    if (!hit) continue;
    ASSERT_EQ(std::bit_cast<uint32_t>(quick.depth), std::bit_cast<uint32_t>(full.depth)) << "pair " << k;
    for (int i = 0; i < 3; ++i)
      ASSERT_EQ(std::bit_cast<uint32_t>(quick.normal[i]), std::bit_cast<uint32_t>(full.normal[i]))
          << "pair " << k;
  }
  EXPECT_GT(touching, 2000);
  EXPECT_LT(touching, 18000);
}

}  // namespace
