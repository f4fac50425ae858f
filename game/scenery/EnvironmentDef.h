#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Shape.h"

namespace game {

// One shape of a battlefield or backdrop, placed under the environment's root.
struct EnvironmentPiece {
  std::string name;
  engine::Shape shape = engine::Shape::Box;
  engine::Vec3 position{0, 0, 0};
  engine::Vec3 rotation{0, 0, 0};  // Euler degrees
  engine::Vec3 scale{1, 1, 1};
  engine::Color color{1, 1, 1, 1};
};

// The light a design is seen in.
struct EnvironmentLighting {
  engine::Color ambient{0.35f, 0.35f, 0.4f, 1};
  engine::Color fogColor{0.5f, 0.5f, 0.5f, 1};
  float fogDensity = 0.01f;
  std::optional<engine::Sky> sky;
};

// An environment scene as authored: the scene's name, the name of its one root object, its lighting
// and its shapes.
struct EnvironmentDef {
  std::string scene;
  std::string root;
  EnvironmentLighting lighting;
  std::vector<EnvironmentPiece> pieces;
};

}  // namespace game
