#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/StateMachineBehaviour.h"

namespace engine {

enum class ParameterType : uint8_t { Bool, Int, Float, Trigger };

struct AnimatorParameter {
  std::string name;
  int hash = 0;
  ParameterType type = ParameterType::Bool;
  float defaultValue = 0;  // bools and triggers: 0 or 1; ints: whole numbers
};

enum class ConditionMode : uint8_t { If, IfNot, Greater, Less, Equals, NotEqual };

struct TransitionCondition {
  int parameter = 0;  // index into parameters
  ConditionMode mode = ConditionMode::If;
  ParameterType type = ParameterType::Bool;  // the parameter's, copied by Finish: read every frame
  float threshold = 0;
};

// A transition goes to a state, or into a sub-state machine through its entry.
struct TransitionTarget {
  enum class Kind : uint8_t { State, Machine } kind = Kind::State;
  int index = 0;
};

struct AnimatorTransition {
  int from = -1;  // state index, or -1 for any state
  TransitionTarget to;
  std::vector<TransitionCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;                // normalized time of the state (0.9 = 90 % through the clip)
  bool canTransitionToSelf = false;  // any-state transitions only
};

struct CurveBinding {
  const BoneCurve* curve = nullptr;
  int bone = 0;                                      // index into AnimatorController::bones
  CurveProperty property = CurveProperty::Rotation;  // the curve's, so writing a pose need not look
};

// Consecutive curves of a state driving one property: a pose is written run by run, so the
// property is looked at once a run rather than once a curve.
struct CurveRun {
  CurveProperty property = CurveProperty::Rotation;
  uint32_t end = 0;  // one past the run's last curve; the run starts where the one before ends
  // When the run's curves drive bones firstBone, firstBone + 1, ... in order (as a clip listing
  // each bone once does), a pose is written without looking up each curve's bone.
  bool consecutive = false;
  int firstBone = 0;
};

struct AnimatorState {
  std::string name;
  int hash = 0;
  std::shared_ptr<const AnimationClip> clip;
  float speed = 1;
  int machine = -1;                   // -1: the root machine
  std::vector<CurveBinding> curves;   // the clip's curves mapped to the controller's bones
  std::vector<CurveRun> runs;         // curves in order, split where the property changes
  std::vector<uint8_t> animatesBone;  // per controller bone: 1 if the clip drives it
  std::vector<int> transitions;       // indices into AnimatorController::transitions, authored order
};

struct AnimatorStateMachine {
  std::string name;
  int parent = -1;
  TransitionTarget defaultTarget;
  std::vector<AnimatorTransition> entries;  // checked in order on entry; the first that holds wins
  std::vector<std::shared_ptr<const StateMachineBehaviour>> behaviours;
};

// A state machine asset: immutable once built, shared by every animator that plays it.
class AnimatorController {
 public:
  std::string name;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorState> states;
  std::vector<AnimatorStateMachine> machines;
  std::vector<AnimatorTransition> transitions;
  std::vector<int> anyStateTransitions;  // indices into transitions, authored order
  TransitionTarget defaultTarget;
  std::vector<std::string> bones;  // every bone any state's clip drives, first-seen order

  int ParameterIndex(int hash) const;
  int StateIndex(int hash) const;
  // Builds curves, runs, animatesBone, the bone list, the per-state transition lists and the conditions'
  // parameter types. Call once after filling in parameters, states, machines, transitions and clips.
  void Finish();
};

}  // namespace engine
