#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A ball; its radius scales with the largest axis of the object's scale.
class SphereCollider final : public Collider {
 public:
  SphereCollider() : Collider(ColliderShape::Sphere) {}
  SphereCollider(const SphereCollider&) = default;
  float radius() const { return radius_; }
  void SetRadius(float r) {
    radius_ = r < 0 ? 0 : r;
    Touch();
  }
};

}  // namespace engine
