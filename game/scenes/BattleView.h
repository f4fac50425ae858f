#pragma once
#include <string>

#include "engine/core/Math.h"
#include "engine/render/RenderBackendFactory.h"
#include "game/armies/ArmyTypes.h"

namespace engine {
class Camera;
}

namespace game {

class BattleScene;

// The battle seen in 3-D: a render back end on the scene's world, the battlefield design with its
// lighting, a sun and an overview camera that orbits the field's centre. Drawing never touches the
// simulation, so a watched battle is the same battle.
class BattleView {
 public:
  explicit BattleView(BattleScene& scene) : scene_(scene) {}

  // False with a message when the back end cannot start (no GL) or the design's scene is missing.
  bool Open(engine::RenderBackendKind kind, int width, int height, LevelDesign design,
            const std::string& dataDir, std::string* error);

  // The overview camera, aimed at the field's centre from `yaw` degrees round, `pitch` degrees down,
  // `distance` away.
  void Orbit(float yaw, float pitch, float distance);
  float yaw() const { return yaw_; }
  float pitch() const { return pitch_; }
  float distance() const { return distance_; }

  // Draws now and writes the picture.
  bool WritePng(const std::string& path, std::string* error);

 private:
  BattleScene& scene_;
  engine::Camera* camera_ = nullptr;
  float yaw_ = 0, pitch_ = 38, distance_ = 120;
};

}  // namespace game
