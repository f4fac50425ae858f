#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "engine/render/DrawList.h"
#include "engine/render/Image.h"
#include "engine/render/RenderRegistry.h"

namespace engine {

// A flat picture, tinted by `color`: a billboard that always faces the camera, or a quad lying in its
// object's x-y plane (a marker on the ground is a quad turned 90 degrees about x). Drawn after the
// shapes, without writing depth.
class SpriteRenderer final : public Component {
 public:
  SpriteRenderer() = default;
  SpriteRenderer(const SpriteRenderer&) = default;
  ~SpriteRenderer() override;

  std::shared_ptr<const Image> sprite;  // none: a plain quad in the tint colour
  Color color = kWhite;
  Vec2 size{1, 1};  // world units, before the transform's scale
  bool billboard = true;
  BlendMode blend = BlendMode::Alpha;

  void OnEnable() override;
  void OnDisable() override;

 private:
  template <class>
  friend class RenderRegistry;
  RegistrySlot registrySlot_;
};

}  // namespace engine
