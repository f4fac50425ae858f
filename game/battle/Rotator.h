#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

// Spins its object about its own x axis (wheels, blades), from the pose it was made in.
class Rotator : public engine::Component {
 public:
  void Awake() override;
  void OnEnable() override;
  void Update() override;

  float speed = 1;  // degrees per second
  engine::Transform* thisTR = nullptr;
  engine::Quat startRot{1, 0, 0, 0};
};

}  // namespace game
