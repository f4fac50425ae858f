#pragma once
#include <string_view>

namespace engine {

class AnimationClip;
class Animator;

// One clip event as delivered to receivers. The views point into the clip, which outlives the call.
struct AnimationEvent {
  std::string_view name;
  int nameHash = 0;
  int intParameter = 0;
  float floatParameter = 0;
  const AnimationClip* clip = nullptr;
  Animator* animator = nullptr;

  bool Is(std::string_view n) const { return name == n; }
};

}  // namespace engine
