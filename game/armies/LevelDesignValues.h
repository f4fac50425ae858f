#pragma once
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/render/Color.h"
#include "game/armies/ArmyTypes.h"

namespace game {

// One battlefield design and the lighting shown with it.
struct LevelDesignValues {
  LevelDesign design = LevelDesign::None;
  engine::Ref<engine::GameObject> levelDesignGO;  // root of the design's battlefield
  std::string levelDesignSR;                      // thumbnail name
  engine::Color AmbientColor{0.5f, 0.5f, 0.5f, 1.0f};
  engine::Color FogColor{0.5f, 0.5f, 0.5f, 1.0f};
  float FogDensity = 0.0f;
  std::string skyBox;
};

}  // namespace game
