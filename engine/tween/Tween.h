#pragma once
#include <cstdint>
#include <functional>

#include "engine/tween/Ease.h"

namespace engine {

class Object;
class TweenSystem;

// A handle to a running tween. Copyable; every call on a finished or killed tween does nothing, so
// handles may be kept after the tween is gone. Set-up calls chain:
//   tweens.Scale(t, 1.0f, 1.2f).SetDelay(1).SetEase(Ease::OutCirc).OnComplete([] { ... });
class Tween {
 public:
  Tween() = default;

  // Effective until the tween starts (after its delay); the delay only before the first step.
  Tween& SetEase(Ease ease);
  Tween& SetDelay(float seconds);
  // Called once, when the tween reaches its end (or is killed with completion).
  Tween& OnComplete(std::function<void()> callback);
  // What Kill(target) matches; the tween ends silently when the target is destroyed.
  Tween& SetTarget(const Object& target);

  void Kill(bool complete = false);
  void Complete() { Kill(true); }
  bool IsActive() const;
  float duration() const;
  float delay() const;

 private:
  friend class TweenSystem;
  friend class Sequence;
  Tween(TweenSystem* s, uint32_t slot, uint32_t generation)
      : system_(s), slot_(slot), generation_(generation) {}
  TweenSystem* system_ = nullptr;
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
};

}  // namespace engine
