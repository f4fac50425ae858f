/*
 * Keeps a light registered with the world's RenderSystem while enabled; the destructor removes one
 * that is still registered.
 */
#include "engine/render/Light.h"

#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"

namespace engine {

Light::~Light() {
  if (registrySlot_.system) registrySlot_.system->Remove(*this);
}

void Light::OnEnable() {
  world().GetSystem<RenderSystem>().Add(*this);
}
void Light::OnDisable() {
  world().GetSystem<RenderSystem>().Remove(*this);
}

}  // namespace engine
