#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A box turned with its object; `size` is the full edge lengths in local space.
class BoxCollider final : public Collider {
 public:
  BoxCollider() : Collider(ColliderShape::Box) {}
  BoxCollider(const BoxCollider&) = default;
  const Vec3& size() const { return size_; }
  void SetSize(const Vec3& s) {
    size_ = glm::max(s, Vec3(0));
    Touch();
  }
};

}  // namespace engine
