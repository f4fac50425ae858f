/*
 * Keeps a sprite registered with the world's RenderSystem while it is enabled; destruction also
 * removes it if its slot still names a system.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"

namespace engine {

SpriteRenderer::~SpriteRenderer() {
  if (registrySlot_.system) registrySlot_.system->Remove(*this);
}

void SpriteRenderer::OnEnable() {
  world().GetSystem<RenderSystem>().Add(*this);
}
void SpriteRenderer::OnDisable() {
  world().GetSystem<RenderSystem>().Remove(*this);
}

}  // namespace engine
