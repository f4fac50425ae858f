#pragma once
#include "engine/core/Math.h"

namespace engine {

// Linear RGBA, each channel in [0, 1].
using Color = Vec4;

inline constexpr Color kWhite{1, 1, 1, 1};
inline constexpr Color kBlack{0, 0, 0, 1};

// A colour from 0-255 channels.
constexpr Color ColorFromBytes(int r, int g, int b, int a = 255) {
  return Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

}  // namespace engine
