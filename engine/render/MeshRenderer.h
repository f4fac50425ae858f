#pragma once
#include "engine/core/Bounds.h"
#include "engine/core/Component.h"
#include "engine/render/Color.h"
#include "engine/render/RenderRegistry.h"
#include "engine/render/Shape.h"

namespace engine {

// Draws one built-in shape at its object's transform, lit, in one flat colour. The shape may sit off its
// object by a local placement, so a troop's many shapes can ride their bones without an object each.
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

  // Placement of the shape in its object's space (rotation as Euler degrees, like a child object's).
  void SetLocalPlacement(const Vec3& position, const Vec3& eulerDegrees, const Vec3& scale);
  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }

  // The shape's world placement: exactly what a child object with the local placement would have.
  struct Placement {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
  };
  Placement placement() const;

  void OnEnable() override;
  void OnDisable() override;

  // The world box around the shape as placed now.
  Bounds bounds() const;

 private:
  template <class>
  friend class RenderRegistry;
  RegistrySlot registrySlot_;
  bool placed_ = false;  // false: the shape is at its object's transform
  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
};

}  // namespace engine
