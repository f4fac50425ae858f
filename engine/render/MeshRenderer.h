#pragma once
#include "engine/core/Component.h"
#include "engine/core/Bounds.h"
#include "engine/render/Color.h"
#include "engine/render/RenderRegistry.h"
#include "engine/render/Shape.h"

namespace engine {

// Draws one built-in shape at its object's transform, lit, in one flat colour.
class MeshRenderer final : public Component {
 public:
  MeshRenderer() = default;
  explicit MeshRenderer(Shape s, Color c = kWhite) : shape(s), color(c) {}
  MeshRenderer(const MeshRenderer&) = default;
  ~MeshRenderer() override;

  Shape shape = Shape::Box;
  Color color = kWhite;
  // Offset of the material's main texture ("_MainTex"), for scrolling surfaces. The built-in shapes
  // are drawn in flat colour, so nothing reads it yet.
  Vec2 mainTextureOffset{0, 0};

  void OnEnable() override;
  void OnDisable() override;

  // The world box around the shape as placed now.
  Bounds bounds() const;

 private:
  template <class>
  friend class RenderRegistry;
  RegistrySlot registrySlot_;
};

}  // namespace engine
