#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class PhysicsWorld;

// Makes its object a body: the colliders on it and below it move together.
//
// A non-kinematic body is pushed out of other solid colliders on the ground plane (its height is
// never changed); a kinematic one goes exactly where it is told. There is no gravity and no
// velocity: bodies move by the requests below, applied at the next physics step.
class Rigidbody final : public Component {
 public:
  Rigidbody() = default;
  Rigidbody(const Rigidbody& o) : Component(o), kinematic_(o.kinematic_), mass_(o.mass_) {}
  ~Rigidbody() override;

  bool isKinematic() const { return kinematic_; }
  void SetKinematic(bool kinematic);
  // Shares of a push between two bodies go by mass (the heavier moves less).
  float mass() const { return mass_; }
  void SetMass(float m);

  // Requests for the next physics step; a later request replaces an earlier one.
  void MovePosition(const Vec3& p);
  void MoveRotation(const Quat& q);
  // The object's current placement; SetPosition/SetRotation place it at once.
  Vec3 position() const;
  Quat rotation() const;
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& q);

  void OnEnable() final;
  void OnDisable() final;

 private:
  friend class PhysicsWorld;
  bool kinematic_ = false;
  float mass_ = 1;
  PhysicsWorld* physics_ = nullptr;  // set while registered
  uint32_t slot_ = 0;
};

}  // namespace engine
