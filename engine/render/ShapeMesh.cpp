#include "engine/render/ShapeMesh.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

struct Builder {
  ShapeMesh mesh;

  uint32_t Vertex(const Vec3& p, const Vec3& n) {
    mesh.vertices.push_back({p, n});
    return static_cast<uint32_t>(mesh.vertices.size() - 1);
  }
  // Adds a triangle and turns it, if needed, so it faces the way its normals point.
  void Triangle(uint32_t a, uint32_t b, uint32_t c) {
    const auto& va = mesh.vertices[a];
    const auto& vb = mesh.vertices[b];
    const auto& vc = mesh.vertices[c];
    const Vec3 n = va.normal + vb.normal + vc.normal;
    // Left-handed: counter-clockwise from outside means the cross product points inwards.
    if (glm::dot(glm::cross(vb.position - va.position, vc.position - va.position), n) > 0) std::swap(b, c);
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
  }
  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Triangle(a, b, c);
    Triangle(a, c, d);
  }

  void Box() {
    for (int axis = 0; axis < 3; ++axis) {
      for (float side : {-1.0f, 1.0f}) {
        Vec3 n(0);
        n[axis] = side;
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        uint32_t idx[4];
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int k = 0; k < 4; ++k) {
          Vec3 p = n * 0.5f;
          p[u] = corners[k][0] * 0.5f;
          p[v] = corners[k][1] * 0.5f;
          idx[k] = Vertex(p, n);
        }
        Quad(idx[0], idx[1], idx[2], idx[3]);
      }
    }
  }

  // A ring of `segments` vertices at height y with radius r; normals given per vertex by `normal`.
  template <class NormalFn>
  uint32_t Ring(int segments, float y, float r, NormalFn normal) {
    const uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
    for (int i = 0; i <= segments; ++i) {
      const float a = 2 * kPi * i / segments;
      const Vec3 dir(std::cos(a), 0, std::sin(a));
      Vertex(Vec3(dir.x * r, y, dir.z * r), normal(dir));
    }
    return first;
  }
  void Strip(uint32_t lower, uint32_t upper, int segments) {
    for (int i = 0; i < segments; ++i) Quad(lower + i, lower + i + 1, upper + i + 1, upper + i);
  }
  void Disc(int segments, float y, float r, float facing) {
    const uint32_t center = Vertex(Vec3(0, y, 0), Vec3(0, facing, 0));
    const uint32_t ring = Ring(segments, y, r, [&](const Vec3&) { return Vec3(0, facing, 0); });
    for (int i = 0; i < segments; ++i) Triangle(center, ring + i, ring + i + 1);
  }

  // Sphere of radius r whose upper half is lifted by `lift` and lower half lowered by it (a capsule
  // when lift > 0). `rings` latitude rings per hemisphere, counting the equator; single pole vertices.
  void Capsule(int segments, int rings, float r, float lift) {
    const uint32_t bottom = Vertex(Vec3(0, -r - lift, 0), Vec3(0, -1, 0));
    uint32_t previous = 0;
    bool have = false;
    for (int hemi = 0; hemi < 2; ++hemi) {
      for (int k = 1; k <= rings; ++k) {
        // Bottom hemisphere: from near the pole up to the equator; top: from the equator upwards.
        const int step = hemi == 0 ? k : k - 1;
        if (hemi == 1 && step == 0 && lift == 0) continue;  // a sphere shares its equator
        const float lat = hemi == 0 ? -kPi / 2 + (kPi / 2) * step / rings : (kPi / 2) * step / rings;
        const float y = std::sin(lat), rr = std::cos(lat);
        const float offset = hemi == 0 ? -lift : lift;
        const uint32_t ring = Ring(segments, y * r + offset, rr * r, [&](const Vec3& d) {
          return glm::normalize(Vec3(d.x * rr, y, d.z * rr));
        });
        if (have) {
          Strip(previous, ring, segments);
        } else {
          for (int i = 0; i < segments; ++i) Triangle(bottom, ring + i, ring + i + 1);
        }
        previous = ring;
        have = true;
      }
    }
    const uint32_t top = Vertex(Vec3(0, r + lift, 0), Vec3(0, 1, 0));
    for (int i = 0; i < segments; ++i) Triangle(top, previous + i, previous + i + 1);
  }

  void Cylinder(int segments) {
    const auto side = [](const Vec3& d) { return d; };
    const uint32_t lower = Ring(segments, -1, 0.5f, side);
    const uint32_t upper = Ring(segments, 1, 0.5f, side);
    Strip(lower, upper, segments);
    Disc(segments, -1, 0.5f, -1);
    Disc(segments, 1, 0.5f, 1);
  }

  void Cone(int segments) {
    // Side normals lean up by the slope: radius 0.5 over height 1.
    const float ny = 0.5f, nr = 1.0f;
    const float len = std::sqrt(ny * ny + nr * nr);
    const auto side = [&](const Vec3& d) { return Vec3(d.x * nr / len, ny / len, d.z * nr / len); };
    const uint32_t base = Ring(segments, -0.5f, 0.5f, side);
    const uint32_t apex = Ring(segments, 0.5f, 0.0f, side);
    for (int i = 0; i < segments; ++i) Triangle(base + i, base + i + 1, apex + i);
    Disc(segments, -0.5f, 0.5f, -1);
  }

  void Plane() {
    const Vec3 up(0, 1, 0);
    Quad(Vertex({-5, 0, -5}, up), Vertex({5, 0, -5}, up), Vertex({5, 0, 5}, up), Vertex({-5, 0, 5}, up));
  }
};

}  // namespace

ShapeMesh ShapeMesh::Build(Shape shape, int detail) {
  // Segments around, and latitude rings per hemisphere, for each level. The coarsest is for shapes a
  // few pixels across, where every triangle costs a software rasteriser more than it shows.
  static constexpr int kSegments[kShapeDetailLevels] = {16, 8, 4};
  static constexpr int kSphereRings[kShapeDetailLevels] = {6, 3, 1};
  static constexpr int kCapsuleRings[kShapeDetailLevels] = {4, 2, 1};
  const int d = detail < 0 ? 0 : (detail >= kShapeDetailLevels ? kShapeDetailLevels - 1 : detail);
  Builder b;
  switch (shape) {
    case Shape::Box:
      b.Box();
      break;
    case Shape::Sphere:
      b.Capsule(kSegments[d], kSphereRings[d], 0.5f, 0);
      break;
    case Shape::Cylinder:
      b.Cylinder(std::max(kSegments[d], 6));
      break;
    case Shape::Capsule:
      b.Capsule(kSegments[d], kCapsuleRings[d], 0.5f, 0.5f);
      break;
    case Shape::Cone:
      b.Cone(std::max(kSegments[d], 6));
      break;
    case Shape::Plane:
      b.Plane();
      break;
  }
  return std::move(b.mesh);
}

Vec3 ShapeMesh::LocalExtents(Shape shape) {
  switch (shape) {
    case Shape::Box:
    case Shape::Sphere:
    case Shape::Cone:
      return Vec3(0.5f);
    case Shape::Cylinder:
    case Shape::Capsule:
      return Vec3(0.5f, 1, 0.5f);
    case Shape::Plane:
      return Vec3(5, 0, 5);
  }
  return Vec3(0.5f);
}

}  // namespace engine
