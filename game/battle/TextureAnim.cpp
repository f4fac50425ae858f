/*
 * Computes the offset afresh from the world clock instead of adding to it, so skipped updates
 * leave no drift.
 */
#include "game/battle/TextureAnim.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"

namespace game {

void TextureAnim::Start() {
  rend = gameObject().GetComponent<engine::MeshRenderer>();
}

void TextureAnim::Update() {
  if (rend) rend->mainTextureOffset = scrollSpeed * world().time().time();
}

}  // namespace game
