#pragma once
#include "engine/animation/AnimationEventReceiver.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class PlayerMovement;

// Sits on a model or machine part whose clips raise events, and hands them to the unit it serves.
class AnimationEvents : public engine::Component, public engine::AnimationEventReceiver {
 public:
  void OnAnimationEvent(const engine::AnimationEvent& e) override;

  engine::Ref<PlayerMovement> playerMovement;
};

}  // namespace game
