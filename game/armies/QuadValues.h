#pragma once
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/armies/ArmyTypes.h"

namespace game {

// One quad of placement slots on a ground patch. Column 0 is the low-x edge of the usable area, row 0
// the high-z edge; slots stand at height 0 whatever the patch's height.
class QuadValues {
 public:
  // From the world bounds of the patch's renderer: the usable area inset by offsetQuad, and the spacing
  // of `sides` slots along each edge. sides must be at least 2.
  void SetQuadValues(int sides, float offsetQuad);
  // The same from a patch's world box (lo, hi); the header stays free of the render layer's Bounds,
  // which clashes with the physics layer's.
  void SetQuadValues(const engine::Vec3& lo, const engine::Vec3& hi, int sides, float offsetQuad);

  float ReturnPosX(int column) const { return xmin + xOffset * static_cast<float>(column); }
  float ReturnPosZ(int row) const { return zmax - zOffset * static_cast<float>(row); }

  engine::Ref<engine::GameObject> Quad;  // the ground patch, with a MeshRenderer
  QuadID quadID = QuadID::BackTop;
  float xmin = 0, xmax = 0, zmin = 0, zmax = 0;
  float xOffset = 0, zOffset = 0;
};

}  // namespace game
