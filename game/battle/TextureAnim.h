#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class MeshRenderer;
}

namespace game {

// Scrolls the main texture of the renderer on its own object with the game clock.
class TextureAnim : public engine::Component {
 public:
  void Start() override;
  void Update() override;

  engine::Vec2 scrollSpeed{0, 0};  // texture units per second
  engine::MeshRenderer* rend = nullptr;
};

}  // namespace game
