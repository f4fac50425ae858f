#pragma once
#include "engine/core/PlatformEvent.h"

namespace engine {

class World;

// A runtime service plugged into a world's frame (physics, animation, tweens, UI, rendering).
// Systems run in ascending order(); ties in the order they were added.
class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
  virtual int order() const { return 0; }
  // Frame step 1, after the world's own handling of the event.
  virtual void OnPlatformEvent(const PlatformEvent&) {}
  // Frame step 2, after every fixed-step notice of this step.
  virtual void PhysicsStep(float /*fixedDeltaTime*/) {}
  // Frame step 5 (animators, tweens), with the scaled frame time.
  virtual void Animate(float /*deltaTime*/) {}
  // Frame step 7.
  virtual void Render() {}
  // Frame step 8, after end-of-frame routines and before deferred destruction.
  virtual void EndOfFrame() {}
};

}  // namespace engine
