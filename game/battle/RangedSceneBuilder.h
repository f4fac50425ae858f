#pragma once
#include "game/battle/RangedSceneDef.h"

namespace engine {
class World;
}

namespace game {

// Builds what ranged troops find by tag in a battle scene: the thirteen projectile pools (each with its
// hidden template), the four effect banks and the battle voices; and keeps projectiles from meeting
// each other and melee weapons. Build it once per world, before the first ranged troop is shown.
class RangedSceneBuilder {
 public:
  static void Build(engine::World& world, const RangedSceneDef& def);
};

}  // namespace game
