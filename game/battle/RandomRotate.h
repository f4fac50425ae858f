#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"

namespace game {

// Wanders between random orientations: a new goal every `rotateEverySecond` seconds, approached a
// little faster every frame.
class RandomRotate : public engine::Component {
 public:
  void Start() override;
  void Update() override;

  engine::Quat rotTarget{1, 0, 0, 0};
  float rotateEverySecond = 1;
  float lerpCounter = 0;
  engine::Quat rotCache{1, 0, 0, 0};

  // Uniform over all orientations.
  static engine::Quat RandomRotation(engine::Random& rng);

 private:
  void NewTarget();
  engine::Routine EverySecond();
};

}  // namespace game
