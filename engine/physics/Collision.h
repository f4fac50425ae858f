#pragma once
#include "engine/core/Math.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;

// What a solid contact tells each side. Every pointer names the other side of the contact and is a
// borrow valid during the notice only.
struct Collision {
  Collider* collider = nullptr;    // the other collider
  Rigidbody* rigidbody = nullptr;  // the body it is attached to, if any
  GameObject* gameObject = nullptr;
  Vec3 point{0, 0, 0};   // roughly where the two touched
  Vec3 normal{0, 0, 0};  // from the other collider toward the one receiving the notice
  float separation = 0;  // negative: how deep they were pressed into each other
};

}  // namespace engine
