#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class MeshRenderer;
}

namespace game {

// Keeps one mesh from ever being drawn (a model part that must not show), whatever switched it on.
class Pistol_RenderClose : public engine::Component {
 public:
  void Update() override;

  engine::Ref<engine::MeshRenderer> renderer;
};

}  // namespace game
