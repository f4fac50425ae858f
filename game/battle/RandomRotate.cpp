/*
 * Keeps an object tumbling: a routine draws a random orientation at intervals, and each frame
 * blends the current rotation towards it by a share that grows from zero.
 */
#include "game/battle/RandomRotate.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace game {

engine::Quat RandomRotate::RandomRotation(engine::Random& rng) {
  // Three uniforms mapped onto the unit 4-sphere (Shoemake).
  const float u1 = rng.Value(), u2 = rng.Value(), u3 = rng.Value();
  // The squares of a and b sum to one, so normalize below only trims rounding.
  const float a = std::sqrt(1.0f - u1), b = std::sqrt(u1);
  const float t2 = 2.0f * engine::kPi * u2, t3 = 2.0f * engine::kPi * u3;
  return glm::normalize(engine::Quat(b * std::cos(t3), a * std::sin(t2), a * std::cos(t2), b * std::sin(t3)));
}

void RandomRotate::Start() {
  StartRoutine(EverySecond());
}

void RandomRotate::NewTarget() {
  rotTarget = RandomRotation(world().random());
  rotCache = transform().rotation();
  // Restarts the share at zero; left large, it would make the object jump to the new target.
  lerpCounter = 0;
}

engine::Routine RandomRotate::EverySecond() {
  for (;;) {
    NewTarget();
    co_await engine::WaitForSeconds{rotateEverySecond};
  }
}

void RandomRotate::Update() {
  // With 0.02 s frames, a count of 10 gives 0.2 of the remaining turn, and 50 lands on the target.
  const float f = std::clamp(lerpCounter * world().time().deltaTime(), 0.0f, 1.0f);
  const engine::Quat from = transform().rotation();
  // The short way round: a quaternion and its negation are the same turn.
  const engine::Quat to = glm::dot(from, rotTarget) < 0.0f ? -rotTarget : rotTarget;
  const engine::Quat q = from * (1.0f - f) + to * f;
  if (glm::dot(q, q) > 1e-12f) transform().SetRotation(glm::normalize(q));
  lerpCounter += 1.0f;
}

}  // namespace game
