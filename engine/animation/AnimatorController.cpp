/*
 * Looks up parameters and states by hash, and derives playback data from the authored states,
 * machines and transitions. Finish maps clip curves to one shared bone list, then marks animated
 * bones, copies parameter types into conditions and groups transitions by source state. Its curve
 * bindings point into the clips, so a clip's curve list must not change afterwards.
 */
#include "engine/animation/AnimatorController.h"

namespace engine {

int AnimatorController::ParameterIndex(int hash) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].hash == hash) return static_cast<int>(i);
  return -1;
}

int AnimatorController::StateIndex(int hash) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].hash == hash) return static_cast<int>(i);
  return -1;
}

void AnimatorController::Finish() {
  bones.clear();
  auto boneIndex = [&](const std::string& b) {
    for (size_t i = 0; i < bones.size(); ++i)
      if (bones[i] == b) return static_cast<int>(i);
    bones.push_back(b);
    return static_cast<int>(bones.size() - 1);
  };
  for (AnimatorState& s : states) {
    s.curves.clear();
    s.runs.clear();
    if (!s.clip) continue;
    for (const BoneCurve& c : s.clip->curves) {
      const int bone = boneIndex(c.bone);
      if (s.runs.empty() || s.runs.back().property != c.property)
        s.runs.push_back({c.property, static_cast<uint32_t>(s.curves.size()), true, bone});
      CurveRun& run = s.runs.back();
      const size_t start = s.runs.size() > 1 ? s.runs[s.runs.size() - 2].end : 0;
      // The curve's place in its run must equal its bone's offset from firstBone: a run starting
      // at curve 4 with bone 7 needs bone 8 at curve 5. One miss keeps the flag false.
      run.consecutive = run.consecutive && bone == run.firstBone + static_cast<int>(s.curves.size() - start);
      s.curves.push_back({&c, bone, c.property});
      run.end = static_cast<uint32_t>(s.curves.size());
    }
  }
  // A second pass, because bones is complete only after the first has read every clip.
  for (AnimatorState& s : states) {
    s.animatesBone.assign(bones.size(), 0);
    for (const CurveBinding& b : s.curves) s.animatesBone[b.bone] = 1;
    s.transitions.clear();
  }
  auto resolve = [&](std::vector<TransitionCondition>& conditions) {
    for (TransitionCondition& k : conditions)
      if (k.parameter >= 0 && k.parameter < static_cast<int>(parameters.size()))
        k.type = parameters[k.parameter].type;
  };
  for (AnimatorTransition& t : transitions) resolve(t.conditions);
  for (AnimatorStateMachine& m : machines)
    for (AnimatorTransition& e : m.entries) resolve(e.conditions);
  anyStateTransitions.clear();
  for (size_t i = 0; i < transitions.size(); ++i) {
    const int from = transitions[i].from;
    // A negative source means any state; one at or past the end of states joins no list.
    if (from < 0)
      anyStateTransitions.push_back(static_cast<int>(i));
    else if (from < static_cast<int>(states.size()))
      states[from].transitions.push_back(static_cast<int>(i));
  }
}

}  // namespace engine
