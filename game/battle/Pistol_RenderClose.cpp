/*
 * Disables the referenced renderer anew at each update, skipping a missing one.
 */
#include "game/battle/Pistol_RenderClose.h"

#include "engine/render/MeshRenderer.h"

namespace game {

void Pistol_RenderClose::Update() {
  if (engine::MeshRenderer* r = renderer.get()) r->SetEnabled(false);
}

}  // namespace game
