#pragma once
#include "engine/animation/StateMachineBehaviour.h"

namespace engine {

// On every entry, sets an int parameter to a uniform integer in [0, range - 1] from the world's
// random source, so the machine's entry can pick one of `range` variants.
class RandomIntegerBehaviour final : public StateMachineBehaviour {
 public:
  RandomIntegerBehaviour(int parameterHash, int range) : parameter_(parameterHash), range_(range) {}
  void OnStateMachineEnter(Animator& animator) const override;
  int parameter() const { return parameter_; }
  int range() const { return range_; }

 private:
  int parameter_;
  int range_;
};

}  // namespace engine
