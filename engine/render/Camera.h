#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderRegistry.h"
#include "engine/render/RenderTarget.h"

namespace engine {

// A perspective view from its object's transform, looking along the transform's forward (+Z) with
// its up (+Y). Draws to the screen, or to `targetTexture` when one is set.
class Camera final : public Component {
 public:
  struct Ray {
    Vec3 origin;
    Vec3 direction;  // unit length
  };

  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  CameraClear clearFlags = CameraClear::Sky;  // Sky falls back to the background colour without a sky
  Color backgroundColor = ColorFromBytes(49, 77, 121);
  float depth = 0;             // cameras draw in ascending depth, later ones over earlier ones
  uint32_t cullingMask = ~0u;  // layers drawn
  std::shared_ptr<RenderTarget> targetTexture;

  ~Camera() override;
  void OnEnable() override;
  void OnDisable() override;

  // Size of what it draws to: the target, else the screen.
  glm::ivec2 pixelSize() const;
  float aspect() const;
  glm::mat4 viewMatrix() const;
  glm::mat4 projectionMatrix() const;

  // Pixels from the bottom-left corner; z is the distance in front of the camera (negative behind).
  Vec3 WorldToScreenPoint(const Vec3& world) const;
  // x and y in [0, 1] across the view, z as above.
  Vec3 WorldToViewportPoint(const Vec3& world) const;
  // The ray from the camera through a screen pixel (bottom-left origin).
  Ray ScreenPointToRay(const Vec2& pixel) const;

 private:
  template <class>
  friend class RenderRegistry;
  RegistrySlot registrySlot_;
};

}  // namespace engine
