#pragma once
#include <cstdint>
#include <functional>

#include "engine/tween/Tween.h"

namespace engine {

// A handle to a timeline of tweens and callbacks, played as one. Build it in the frame it is made;
// once it has started, additions are refused. A tween put into a sequence is played only by it (its
// own delay becomes an offset on the timeline) and cannot be in another.
class Sequence {
 public:
  Sequence() = default;

  // At the current end of the timeline.
  Sequence& Append(Tween tween);
  // Alongside the last appended or joined item.
  Sequence& Join(Tween tween);
  // At a time on the timeline (seconds from its start).
  Sequence& Insert(float at, Tween tween);
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> callback);
  Sequence& InsertCallback(float at, std::function<void()> callback);

  Sequence& SetDelay(float seconds);
  Sequence& OnComplete(std::function<void()> callback);
  Sequence& SetTarget(const Object& target);

  void Kill(bool complete = false);
  void Complete() { Kill(true); }
  bool IsActive() const;
  float duration() const;

 private:
  friend class TweenSystem;
  Sequence(TweenSystem* s, uint32_t slot, uint32_t generation)
      : system_(s), slot_(slot), generation_(generation) {}
  TweenSystem* system_ = nullptr;
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
};

}  // namespace engine
