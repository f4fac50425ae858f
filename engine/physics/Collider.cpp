#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

Collider::Collider(const Collider& o)
    : Component(o),
      radius_(o.radius_),
      height_(o.height_),
      size_(o.size_),
      shape_(o.shape_),
      isTrigger_(o.isTrigger_),
      center_(o.center_) {}

Collider::~Collider() {
  if (physics_) physics_->RemoveCollider(*this);
}

void Collider::SetTrigger(bool trigger) {
  if (isTrigger_ == trigger) return;
  isTrigger_ = trigger;
  Touch();
}

void Collider::SetCenter(const Vec3& c) {
  center_ = c;
  Touch();
}

void Collider::Touch() {
  if (physics_) physics_->ColliderChanged(*this);
}

void Collider::OnEnable() {
  world().GetSystem<PhysicsWorld>().AddCollider(*this);
}

void Collider::OnDisable() {
  if (physics_) physics_->RemoveCollider(*this);
}

Bounds Collider::bounds() const {
  return ComputeWorldShape(transform()).ComputeBounds();
}

Rigidbody* Collider::attachedRigidbody() const {
  for (const Transform* t = &transform(); t; t = t->parent())
    if (Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>(); rb && rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

physics_detail::WorldShape Collider::ComputeWorldShape(const Transform& tf) const {
  const Vec3& pos = tf.position();
  const Quat& rot = tf.rotation();
  const Vec3 sc = glm::abs(tf.lossyScale());
  physics_detail::WorldShape s;
  const Vec3 centre = pos + rot * (sc * center_);
  switch (shape_) {
    case ColliderShape::Sphere:
      s.a = s.b = centre;
      s.radius = radius_ * std::max({sc.x, sc.y, sc.z});
      break;
    case ColliderShape::Capsule: {
      s.radius = radius_ * std::max(sc.x, sc.z);
      const float half = std::max(0.0f, height_ * sc.y * 0.5f - s.radius);
      const Vec3 up = rot * kUp * half;
      s.a = centre - up;
      s.b = centre + up;
      break;
    }
    case ColliderShape::Box:
      s.box = 1;
      s.a = centre;
      s.b = size_ * sc * 0.5f;
      s.rotation = rot;
      break;
  }
  return s;
}

}  // namespace engine
