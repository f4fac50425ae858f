#pragma once
#include "engine/core/Component.h"
#include "engine/render/Color.h"
#include "engine/render/RenderRegistry.h"

namespace engine {

// A directional light shining along its object's forward. The scene is lit by one: the
// earliest-created enabled light.
class Light final : public Component {
 public:
  Light() = default;
  Light(const Light&) = default;
  ~Light() override;

  Color color = ColorFromBytes(255, 244, 214);
  float intensity = 1;

  void OnEnable() override;
  void OnDisable() override;

 private:
  template <class>
  friend class RenderRegistry;
  RegistrySlot registrySlot_;
};

}  // namespace engine
