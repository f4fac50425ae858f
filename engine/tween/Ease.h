#pragma once
#include <cstdint>

namespace engine {

// Easing curves: progress in [0, 1] -> eased progress. Every curve gives exactly 0 at 0 and exactly 1
// at 1; the back curves overshoot in between.
enum class Ease : uint8_t {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InSine,
  OutSine,
  InOutSine,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
};

float EaseValue(Ease ease, float t);

}  // namespace engine
