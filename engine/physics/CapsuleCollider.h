#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// An upright capsule: a cylinder along the object's up axis capped by two half balls. `height` is
// tip to tip and never less than the diameter.
class CapsuleCollider final : public Collider {
 public:
  CapsuleCollider() : Collider(ColliderShape::Capsule) {}
  CapsuleCollider(const CapsuleCollider&) = default;
  float radius() const { return radius_; }
  float height() const { return height_; }
  void SetRadius(float r) {
    radius_ = r < 0 ? 0 : r;
    Touch();
  }
  void SetHeight(float h) {
    height_ = h < 0 ? 0 : h;
    Touch();
  }
};

}  // namespace engine
