/*
 * Forwards a body's changes and move requests to the physics world while physics_ is set, and
 * otherwise works on the transform alone. Enabling registers the body; disabling or destroying it
 * removes it.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

Rigidbody::~Rigidbody() {
  // Catches a body destroyed while still registered; one never added has a null physics_.
  if (physics_) physics_->RemoveBody(*this);
}

void Rigidbody::SetKinematic(bool kinematic) {
  kinematic_ = kinematic;
  if (physics_) physics_->BodyChanged(*this);
}

void Rigidbody::SetMass(float m) {
  // Zero, negative and NaN masses all fail the comparison and become 1e-6, so mass_ stays
  // positive.
  mass_ = m > 1e-6f ? m : 1e-6f;
  if (physics_) physics_->BodyChanged(*this);
}

void Rigidbody::MovePosition(const Vec3& p) {
  if (physics_) {
    physics_->RequestPosition(slot_, p);
  } else {
    transform().SetPosition(p);  // not simulated: nothing to wait for
  }
}

void Rigidbody::MoveRotation(const Quat& q) {
  if (physics_) {
    // Null in the position's place: only a rotation is passed.
    physics_->RequestMove(*this, nullptr, &q);
  } else {
    transform().SetRotation(q);
  }
}

Vec3 Rigidbody::position() const {
  return transform().position();
}
Quat Rigidbody::rotation() const {
  return transform().rotation();
}
void Rigidbody::SetPosition(const Vec3& p) {
  transform().SetPosition(p);
}
void Rigidbody::SetRotation(const Quat& q) {
  transform().SetRotation(q);
}

void Rigidbody::OnEnable() {
  world().GetSystem<PhysicsWorld>().AddBody(*this);
}

void Rigidbody::OnDisable() {
  if (physics_) physics_->RemoveBody(*this);
}

}  // namespace engine
