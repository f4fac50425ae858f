#include "engine/render/ShapeMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <tuple>

namespace {

using engine::Shape;
using engine::ShapeMesh;
using engine::Vec3;

struct Case {
  Shape shape;
  const char* name;
  bool closed;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class ShapeMeshTest : public ::testing::TestWithParam<std::tuple<Case, int>> {};

// The point inside the shape that a surface point's outward direction is measured from: the centre
// for round ends and boxes, the nearest point of the axis for the straight parts.
Vec3 Inner(Shape s, const Vec3& p) {
  switch (s) {
    case Shape::Cylinder:
      return {0, std::clamp(p.y, -0.99f, 0.99f), 0};
    case Shape::Capsule:
      return {0, std::clamp(p.y, -0.5f, 0.5f), 0};
    case Shape::Cone:
      return {0, -0.25f, 0};
    default:
      return {0, 0, 0};
  }
}

TEST_P(ShapeMeshTest, ClosedOutwardFacingAndSizedAsDocumented) {
  const auto [c, detail] = GetParam();
  const ShapeMesh m = ShapeMesh::Build(c.shape, detail);
  ASSERT_FALSE(m.indices.empty());
  ASSERT_EQ(m.indices.size() % 3, 0u);
  for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());

  Vec3 lo(1e9f), hi(-1e9f);
  for (const auto& v : m.vertices) {
    EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
  const Vec3 e = ShapeMesh::LocalExtents(c.shape);
  for (int k = 0; k < 3; ++k) {
    // The coarse round shapes are polygons inside their circle; they must still reach it on some axis.
    EXPECT_LE(hi[k], e[k] + 1e-4f);
    EXPECT_GE(lo[k], -e[k] - 1e-4f);
  }
  EXPECT_NEAR(hi.y - lo.y, 2 * e.y, 1e-4f) << c.name;

  // Left-handed axes: a triangle that winds counter-clockwise seen from outside has its cross product
  // pointing inwards. Check that against the geometry, not against the stored normals.
  std::map<std::tuple<long, long, long, long, long, long>, int> edges;
  auto key = [](const Vec3& a, const Vec3& b) {
    auto q = [](float f) { return std::lround(f * 1e4f); };
    auto ka = std::make_tuple(q(a.x), q(a.y), q(a.z)), kb = std::make_tuple(q(b.x), q(b.y), q(b.z));
    if (kb < ka) std::swap(ka, kb);
    return std::tuple_cat(ka, kb);
  };
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    const Vec3 a = m.vertices[m.indices[t]].position, b = m.vertices[m.indices[t + 1]].position,
               d = m.vertices[m.indices[t + 2]].position;
    const Vec3 outward = -glm::cross(b - a, d - a);
    ASSERT_GT(glm::length(outward), 1e-7f) << c.name << ": degenerate triangle " << t / 3;
    const Vec3 centroid = (a + b + d) / 3.0f;
    const Vec3 away = c.shape == Shape::Plane ? Vec3(0, 1, 0) : centroid - Inner(c.shape, centroid);
    EXPECT_GT(glm::dot(outward, away), 0) << c.name << " triangle " << t / 3 << " faces inwards";
    // Stored normals agree with the face they belong to.
    EXPECT_GT(glm::dot(m.vertices[m.indices[t]].normal, outward), 0) << c.name;
    ++edges[key(a, b)];
    ++edges[key(b, d)];
    ++edges[key(d, a)];
  }
  if (c.closed) {
    for (const auto& [k, n] : edges) ASSERT_EQ(n, 2) << c.name << ": the surface has a gap or a fold";
  }
}

TEST(ShapeMeshDetail, CoarserLevelsHaveFewerTriangles) {
  for (Shape s : {Shape::Sphere, Shape::Capsule, Shape::Cylinder, Shape::Cone}) {
    size_t previous = SIZE_MAX;
    for (int d = 0; d < engine::kShapeDetailLevels; ++d) {
      const size_t n = ShapeMesh::Build(s, d).indices.size();
      EXPECT_LE(n, previous) << static_cast<int>(s) << " detail " << d;
      previous = n;
    }
    EXPECT_LT(ShapeMesh::Build(s, engine::kShapeDetailLevels - 1).indices.size(),
              ShapeMesh::Build(s, 0).indices.size());
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllShapes, ShapeMeshTest,
    ::testing::Combine(::testing::Values(Case{Shape::Box, "box", true}, Case{Shape::Sphere, "sphere", true},
                                         Case{Shape::Cylinder, "cylinder", true},
                                         Case{Shape::Capsule, "capsule", true},
                                         Case{Shape::Cone, "cone", true}, Case{Shape::Plane, "plane", false}),
                       ::testing::Range(0, engine::kShapeDetailLevels)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_detail" + std::to_string(std::get<1>(info.param));
    });

}  // namespace
