#pragma once
#include "engine/animation/AnimationEvent.h"

namespace engine {

// Implemented by components that hear the clip events of the animator on their object. A component
// derives from both Component and this; the animator calls every receiver on its object, in component
// order, enabled or not (an event is a named call, not a frame notice).
class AnimationEventReceiver {
 public:
  virtual ~AnimationEventReceiver() = default;
  virtual void OnAnimationEvent(const AnimationEvent& e) = 0;
};

}  // namespace engine
