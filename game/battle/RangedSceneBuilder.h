#pragma once
#include "game/battle/RangedSceneDef.h"

namespace engine {
class ParticleSystem;
class World;
}  // namespace engine

namespace game {

// Builds what ranged troops find by tag in a battle scene: the thirteen projectile pools (each with its
// hidden template), the four effect banks and the battle voices; and keeps projectiles from meeting
// each other and melee weapons. Build it once per world, before the first ranged troop is shown.
class RangedSceneBuilder {
 public:
  static void Build(engine::World& world, const RangedSceneDef& def);
  // Gives a particle system an authored look (its timing stays as it is).
  static void ApplyLook(const ParticleLook& look, engine::ParticleSystem& ps);
};

}  // namespace game
