#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Shape.h"

namespace engine {

struct ShapeVertex {
  Vec3 position;
  Vec3 normal;
};

// Triangles of a built-in shape. Every triangle winds counter-clockwise seen from outside (the side its
// normals face) in the game's left-handed axes, which is what the GL back end culls against.
struct ShapeMesh {
  std::vector<ShapeVertex> vertices;
  std::vector<uint32_t> indices;

  // detail 0 is the fine mesh, kShapeDetailLevels - 1 the coarsest.
  static ShapeMesh Build(Shape shape, int detail);
  // Half size of the shape's local box (unit scale).
  static Vec3 LocalExtents(Shape shape);
};

}  // namespace engine
