#pragma once
#include <optional>

#include "engine/render/Color.h"

namespace engine {

// A gradient sky drawn behind everything by cameras that clear to the sky.
struct Sky {
  Color top = ColorFromBytes(70, 120, 200);
  Color horizon = ColorFromBytes(190, 210, 230);
  Color bottom = ColorFromBytes(90, 90, 95);
};

// The world's lighting: ambient light, distance fog and the sky.
struct RenderSettings {
  Color ambientLight = ColorFromBytes(90, 90, 100);
  bool fog = false;
  Color fogColor = ColorFromBytes(128, 128, 128);
  // Exponential-squared fog: visibility = exp(-(density * distance)^2).
  float fogDensity = 0.01f;
  std::optional<Sky> sky = Sky{};
};

}  // namespace engine
