#pragma once
#include "engine/animation/RandomIntegerBehaviour.h"
#include "game/battle/AnimationHash.h"

namespace game {

// On the attack sub-state machine: each entry picks one of `range` attack variants.
class RandomAnim_Attack final : public engine::StateMachineBehaviour {
 public:
  explicit RandomAnim_Attack(int range) : pick_(AnimationHash::RANDOM_ATTACK_ID, range) {}
  void OnStateMachineEnter(engine::Animator& animator) override { pick_.OnStateMachineEnter(animator); }
  int range() const { return pick_.range(); }

 private:
  engine::RandomIntegerBehaviour pick_;
};

}  // namespace game
