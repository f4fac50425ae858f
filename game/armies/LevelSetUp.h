#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "game/armies/EnemyArmySetUp.h"

namespace game {

// A level's fixed enemy army, on an object of its own.
class LevelSetUp : public engine::Component {
 public:
  std::vector<EnemyArmySetUp> ArmySetUp;
};

}  // namespace game
