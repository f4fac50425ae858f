#pragma once
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class AnimatorController;
struct AnimatorState;

// Curve samples shared by the animators of one frame. An army's units start together, so nearly every
// animator in a state samples its clip at the same time as the others in that state: each distinct
// (state, clip time) is evaluated once instead of once per unit. The samples are the same function
// of the same inputs either way, so the poses are bit for bit those of sampling each unit alone.
class PoseSampleCache {
 public:
  struct Sample {
    Quat rotation;  // for rotation curves: the Euler value turned into a quaternion
    Vec3 value;
  };

  // One sample per curve of `state` (a state of `owner`) at clip time t. The pointer is good until
  // the next Get or Forget.
  const Sample* Get(const std::shared_ptr<const AnimatorController>& owner, const AnimatorState& state,
                    float t);
  // Ends the frame: releases the controllers held for the samples (their states may go away after
  // this). The room of a controller's states stays while the controller lives, so units moving from
  // state to state allocate nothing.
  void Forget();

 private:
  struct Entry {
    // Held so the state cannot be freed and its address reused by another while the entry counts.
    std::shared_ptr<const AnimatorController> owner;
    // Whether the controller still exists; its entries go with it.
    std::weak_ptr<const AnimatorController> keeper;
    float t = 0;
    std::vector<Sample> samples;
  };

  // Room for every state of a controller seen for the first time, all at once.
  void Prepare(const std::shared_ptr<const AnimatorController>& owner);

  std::unordered_map<const AnimatorState*, Entry> entries_;
  const AnimatorState* lastState_ = nullptr;
  Entry* last_ = nullptr;
};

}  // namespace engine
