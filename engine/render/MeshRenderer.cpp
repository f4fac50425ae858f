#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ShapeMesh.h"

namespace engine {

MeshRenderer::~MeshRenderer() {
  if (registrySlot_.system) registrySlot_.system->Remove(*this);
}

void MeshRenderer::OnEnable() {
  world().GetSystem<RenderSystem>().Add(*this);
}
void MeshRenderer::OnDisable() {
  world().GetSystem<RenderSystem>().Remove(*this);
}

Bounds MeshRenderer::bounds() const {
  const Transform& t = transform();
  const Vec3 local = ShapeMesh::LocalExtents(shape) * glm::abs(t.lossyScale());
  // Extents of a rotated box: each world axis sums the absolute rotated local axes.
  const glm::mat3 r = glm::mat3_cast(t.rotation());
  Vec3 e(0);
  for (int i = 0; i < 3; ++i) e += glm::abs(r[i]) * local[i];
  return {t.position() - e, t.position() + e};
}

}  // namespace engine
