/*
 * Derives a quad's slot grid from its ground patch, for ReturnPosX and ReturnPosZ to read.
 */
#include "game/armies/QuadValues.h"

#include <cassert>

#include "engine/render/MeshRenderer.h"

namespace game {

void QuadValues::SetQuadValues(int sides, float offsetQuad) {
  engine::GameObject* go = Quad.get();
  const engine::MeshRenderer* r = go ? go->GetComponent<engine::MeshRenderer>() : nullptr;
  assert(r && "a quad's ground patch has a renderer");
  // Without a renderer the earlier geometry is kept.
  if (!r) return;
  const engine::Bounds b = r->bounds();
  SetQuadValues(b.min, b.max, sides, offsetQuad);
}

void QuadValues::SetQuadValues(const engine::Vec3& lo, const engine::Vec3& hi, int sides, float offsetQuad) {
  assert(sides >= 2 && "a quad has at least two slots along each edge");
  xmin = lo.x + offsetQuad;
  xmax = hi.x - offsetQuad;
  zmin = lo.z + offsetQuad;
  zmax = hi.z - offsetQuad;
  // Slots sit on both edges, so there is one gap fewer than slots: a patch from 0 to 10 with
  // offset 1 and 5 sides gives 8 / 4 = 2, at 1, 3, 5, 7 and 9.
  xOffset = (xmax - xmin) / static_cast<float>(sides - 1);
  zOffset = (zmax - zmin) / static_cast<float>(sides - 1);
}

}  // namespace game
