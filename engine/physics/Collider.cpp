/*
 * Ties a collider to the physics world: enabling registers it, disabling or destruction removes
 * it, and the setters report changes only while it is registered. Bounds are worked out from the
 * current transform on each call, not cached.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

// physics_ and slot_ are left at their defaults, so a copy starts unregistered even when its
// source is in the physics world.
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
  // Starts at the collider's own object. A disabled or inactive body is passed over, so one higher
  // up can be returned instead.
  for (const Transform* t = &transform(); t; t = t->parent())
    if (Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>(); rb && rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

physics_detail::ShapeDef Collider::shapeDef() const {
  physics_detail::ShapeDef d;
  d.kind = shape_ == ColliderShape::Sphere ? 0 : shape_ == ColliderShape::Capsule ? 1 : 2;
  d.center = center_;
  d.radius = radius_;
  d.height = height_;
  d.size = size_;
  return d;
}

physics_detail::WorldShape Collider::ComputeWorldShape(const Transform& tf) const {
  return shapeDef().Place(tf.position(), tf.rotation(), tf.lossyScale());
}

}  // namespace engine
