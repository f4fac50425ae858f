#pragma once
#include <array>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/battle/BattleTypes.h"

namespace engine {
class Animator;
}

namespace game {

class GameController;
class PlayerMovement;

enum class MyLocation : int32_t { TOP_LEFT = 0, TOP_RIGHT = 1, BOT_LEFT = 2, BOT_RIGHT = 3 };

// A dragon's one flight of a battle: over the side of the field where more enemy ground units stand,
// through three way points at height maxY and back to where it took off.
class FlyAnimation : public engine::Component {
 public:
  void Awake() override;

  void Begin();  // take off along the path; lands the unit at the end
  void Stop();   // kill the path and land at once

  static MyLocation FindMyLoc(const engine::Vec3& p);
  static std::array<engine::Vec3, 4> SetupStartingPoints(FlyPath path, MyLocation loc, float x, float y,
                                                         float z, const engine::Vec3& startPos);
  // A to B to C to D, at 7.5 units per second, at least 10 s (the climb to A is not counted).
  static float GetTimeFromDistance(const std::array<engine::Vec3, 4>& points);

  engine::Ref<engine::Animator> animator;
  engine::Ref<PlayerMovement> playerMovement;
  float maxX = 40, maxY = 5, maxZ = 15;

  GameController* gameController = nullptr;
  std::array<engine::Vec3, 4> points{};
  engine::Vec3 pointA{}, pointB{}, pointC{}, pointD{}, startPos{};
  FlyPath flyPath = FlyPath::RIGHT;
  MyLocation myLoc = MyLocation::TOP_LEFT;
  float x = 40, y = 5, z = 15;
  float flightTime = 0;

  static constexpr float kSpeed = 7.5f;
  static constexpr float kMinTime = 10.0f;
  static constexpr float kAttackDelay = 0.1f;

 private:
  engine::Routine AttackFromTheAir();
  void Land();
};

}  // namespace game
