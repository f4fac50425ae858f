#pragma once

namespace engine {

class Animator;

// Logic attached to a sub-state machine. One instance is shared by every animator that uses the
// controller, so it keeps no per-animator state: everything it changes goes through the animator.
class StateMachineBehaviour {
 public:
  virtual ~StateMachineBehaviour() = default;
  // Each time the machine is entered through its entry (a transition that targets the machine).
  virtual void OnStateMachineEnter(Animator& /*animator*/) const {}
};

}  // namespace engine
