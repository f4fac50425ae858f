#pragma once
#include <cstdint>

namespace engine {

// The built-in shapes, unit-sized around the object's origin:
//   Box       1 x 1 x 1
//   Sphere    diameter 1
//   Cylinder  diameter 1, height 2 (y from -1 to 1)
//   Capsule   diameter 1, height 2 including the caps
//   Cone      base diameter 1 at y = -0.5, apex at y = 0.5
//   Plane     10 x 10 in x and z at y = 0, seen from above only
enum class Shape : uint8_t { Box, Sphere, Cylinder, Capsule, Cone, Plane };
inline constexpr int kShapeCount = 6;

// Each shape comes in fine, medium and coarse meshes, chosen by its size on screen.
inline constexpr int kShapeDetailLevels = 3;

}  // namespace engine
