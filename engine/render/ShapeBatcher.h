#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/DrawList.h"
#include "engine/render/ShapeMesh.h"

namespace engine {

// A shape vertex placed in the world and lit: what the GL back end uploads.
struct BatchVertex {
  Vec3 position;
  uint32_t color;  // RGBA8, lit
};
static_assert(sizeof(BatchVertex) == 16);

struct BatchLighting {
  Vec3 ambient{0};
  Vec3 lightDirection{0, -1, 0};  // the way the light travels, unit length
  Vec3 lightColor{0};             // colour times intensity; zero without a light
};

// Places and lights every copy of one shape on the CPU, so one draw call covers thousands of shapes.
// Mesa's software renderer pays per instance of an instanced draw, so plain big batches are far faster
// there than instancing.
class ShapeBatcher {
 public:
  // Writes instances.size() * mesh.vertices.size() vertices to `out`, copy by copy.
  static void Expand(const ShapeMesh& mesh, const std::vector<MeshInstance>& instances,
                     const BatchLighting& lighting, BatchVertex* out);
  static uint32_t PackColor(const Vec4& c);
};

}  // namespace engine
