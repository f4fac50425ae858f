/*
 * Expands shape placements into one flat run of lit world-space vertices. For each copy, Expand
 * combines rotation and scale, lights every mesh vertex and packs the colour with PackColor.
 * Nothing is kept between calls; the caller provides enough room in `out` and non-zero scales.
 */
#include "engine/render/ShapeBatcher.h"

#include <algorithm>
#include <cmath>

namespace engine {

uint32_t ShapeBatcher::PackColor(const Vec4& c) {
  // Clamps, then rounds to nearest: 0.5 becomes 128. Red lands in the lowest byte.
  auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(c.a) << 24;
}

void ShapeBatcher::Expand(const ShapeMesh& mesh, const std::vector<MeshInstance>& instances,
                          const BatchLighting& lighting, BatchVertex* out) {
  const Vec3 toLight = -lighting.lightDirection;
  for (const MeshInstance& inst : instances) {
    const Quat q(inst.rotation.w, inst.rotation.x, inst.rotation.y, inst.rotation.z);
    const glm::mat3 r = glm::mat3_cast(q);
    const glm::mat3 m(r[0] * inst.scale.x, r[1] * inst.scale.y, r[2] * inst.scale.z);
    // Normals go through the inverse transpose (rotation over scale); light them in local space.
    const Vec3 inv(1 / inst.scale.x, 1 / inst.scale.y, 1 / inst.scale.z);
    // A rotation's transpose is its inverse, so the light is turned once per copy instead of every
    // normal.
    const Vec3 localLight = glm::transpose(r) * toLight;
    const Vec3 base(inst.color);
    const uint32_t alpha = PackColor(inst.color) & 0xff000000u;
    for (const ShapeVertex& v : mesh.vertices) {
      const Vec3 n = v.normal * inv;
      const float len2 = glm::dot(n, n);
      // Dividing by the length here normalises `n` after the uneven scaling; faces turned away get
      // 0, leaving ambient only.
      const float lit = len2 > 0 ? std::max(glm::dot(n, localLight), 0.0f) / std::sqrt(len2) : 0.0f;
      const Vec3 c = base * (lighting.ambient + lighting.lightColor * lit);
      out->position = inst.position + m * v.position;
      out->color = (PackColor(Vec4(c, 1)) & 0x00ffffffu) | alpha;
      ++out;
    }
  }
}

}  // namespace engine
