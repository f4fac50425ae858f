#pragma once
#include <cstdint>

#include "engine/core/Bounds.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/WorldShape.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;

enum class ColliderShape : uint8_t { Sphere, Capsule, Box };

// Base of the three collider shapes. Sizes are in the object's local space (scaled with it); the
// collider takes the layer of its object.
//
// A collider takes part in physics while it is enabled and its object is active in the hierarchy.
// Switching it off in any way ends its overlaps without a notice, so switching it on again where it
// still overlaps is a new enter. It belongs to the nearest Rigidbody on its object or above it,
// looked up when the collider or a body is switched on and when the collider's object changes parent.
class Collider : public Component {
 public:
  ~Collider() override;

  ColliderShape shape() const { return shape_; }

  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);
  const Vec3& center() const { return center_; }
  void SetCenter(const Vec3& c);

  // World-space bounding box from the object's current placement.
  Bounds bounds() const;
  Vec3 ClosestPointOnBounds(const Vec3& p) const { return bounds().ClosestPoint(p); }
  Rigidbody* attachedRigidbody() const;

  void OnEnable() final;
  void OnDisable() final;

 protected:
  explicit Collider(ColliderShape shape) : shape_(shape) {}
  Collider(const Collider& o);
  // Shape parameters changed: the physics world re-reads them at the next step.
  void Touch();

  // Sphere: radius_. Capsule: radius_, height_ (tip to tip, along the object's up). Box: size_.
  float radius_ = 0.5f;
  float height_ = 2.0f;
  Vec3 size_{1, 1, 1};

 private:
  friend class PhysicsWorld;
  // The shape placed by the object's current world placement.
  physics_detail::WorldShape ComputeWorldShape(const Transform& tf) const;
  physics_detail::ShapeDef shapeDef() const;

  ColliderShape shape_;
  bool isTrigger_ = false;
  Vec3 center_{0, 0, 0};
  PhysicsWorld* physics_ = nullptr;  // set while registered
  uint32_t slot_ = 0;
};

}  // namespace engine
