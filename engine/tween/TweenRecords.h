#pragma once
// Storage of the tween system; only its own sources include this.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/tween/Ease.h"

namespace engine {

struct TweenRecord {
  uint32_t generation = 1;
  bool live = false;
  bool inSequence = false;
  bool started = false;  // start values taken
  bool hasTarget = false;
  Ref<Object> target;
  float delay = 0;
  float duration = 0;
  float elapsed = 0;  // since it was made, delay included
  Ease ease = Ease::Linear;
  std::function<void()> begin;       // takes the start values
  std::function<void(float)> apply;  // writes the value at an eased progress
  std::function<void()> onComplete;
};

struct SequenceEntry {
  float at = 0;
  bool isTween = false;
  bool done = false;
  uint32_t slot = 0;
  uint32_t generation = 0;
  std::function<void()> callback;
};

struct SequenceRecord {
  uint32_t generation = 1;
  bool live = false;
  bool started = false;
  bool hasTarget = false;
  Ref<Object> target;
  float delay = 0;
  float elapsed = 0;
  float end = 0;        // the timeline's length
  float lastStart = 0;  // where Join puts the next item
  std::vector<SequenceEntry> entries;
  std::function<void()> onComplete;
};

}  // namespace engine
