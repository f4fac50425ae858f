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

void MeshRenderer::SetLocalPlacement(const Vec3& position, const Vec3& eulerDegrees, const Vec3& scale) {
  localPosition_ = position;
  localRotation_ = glm::normalize(EulerToQuat(eulerDegrees));  // as a transform's local rotation
  localScale_ = scale;
  placed_ = true;
}

MeshRenderer::Placement MeshRenderer::placement() const {
  const Transform& t = transform();
  if (!placed_) return {t.position(), t.rotation(), t.lossyScale()};
  // The same sums, in the same order, as a child transform's world placement.
  const Quat& pr = t.rotation();
  const Vec3& ps = t.lossyScale();
  return {t.position() + pr * (ps * localPosition_), pr * localRotation_, ps * localScale_};
}

Bounds MeshRenderer::bounds() const {
  const Placement p = placement();
  const Vec3 local = ShapeMesh::LocalExtents(shape) * glm::abs(p.scale);
  // Extents of a rotated box: each world axis sums the absolute rotated local axes.
  const glm::mat3 r = glm::mat3_cast(p.rotation);
  Vec3 e(0);
  for (int i = 0; i < 3; ++i) e += glm::abs(r[i]) * local[i];
  return {p.position - e, p.position + e};
}

}  // namespace engine
