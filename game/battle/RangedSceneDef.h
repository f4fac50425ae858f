#pragma once
// Plain records of the battle scene's ranged furniture: one projectile template per family, the four
// effect banks and the battle voices. Authored in data/troops/projectiles.json for the game; tests
// fill them from their own tables. RangedSceneBuilder turns them into scene objects.
#include <array>
#include <optional>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "engine/render/Shape.h"
#include "game/battle/BattleTypes.h"

namespace game {

// How a family's projectile flies and hits.
enum class ProjectileFlight {
  Arc,       // Arrow: drops in an arc, can stick in shields
  Straight,  // Bullet
  Heavy,     // Bullet_Cannon: drops in an arc, one target or many
  Burst,     // Bullet_Explosion: bursts on the first enemy or the ground
};

// A drawn shape on a projectile or in a hand.
struct ShapeDef {
  engine::Shape shape = engine::Shape::Box;
  engine::Vec3 position{0.0f}, size{0.1f}, rotation{0.0f};
  engine::Color color{0.3f, 0.3f, 0.3f, 1.0f};
};

struct ProjectileDef {
  ProjectileFlight flight = ProjectileFlight::Arc;
  int startNumber = 4;          // copies made when the pool is created
  float colliderRadius = 0.1f;  // the trigger sphere
  float rotateSpeed = 1;        // degrees of nose drop per second
  bool canBeBlocked = false, canAlwaysBeBlocked = false;
  bool canPutOnShield = true;  // arrows
  bool isSingleTarget = true;  // heavy projectiles
  float delayStop = 0;         // seconds a spent projectile stays in sight
  float radius = 0;            // burst
  PlayAudioType explosionAudioType = PlayAudioType::NONE;
  bool impact = false;  // an impact effect that plays on a hit (always on a burst)
  float impactDuration = 0.2f;
  std::optional<ShapeDef> look;
};

// How an effect's particles start: colour (a second colour blends at random), size, speed, how many
// burst out at once and how many follow each second, how they fall and spread.
struct ParticleLook {
  engine::Color color{1, 1, 1, 1};
  std::optional<engine::Color> color2;
  float size = 0.3f, speed = 2.0f;
  int burst = 0;
  float rate = 10, gravity = 0, spread = 25;
};

struct EffectBankDef {
  int count = 2;
  float duration = 0.1f, lifetime = 0.2f;
  ParticleLook look;
};

// The effects a troop carries: a bomber's blast, a fire dragon's breath, a mage's charge.
struct UnitEffectsDef {
  ParticleLook explosion, dragonFire, mageCharge;
};

struct RangedSceneDef {
  std::array<ProjectileDef, 13> projectiles;  // by RangedWeaponType
  // Pistol flash, cannon blast, giant ground dust, rifle flash.
  std::array<EffectBankDef, 4> banks;
  UnitEffectsDef unitEffects;
  int voicesPerKind = 4;
  std::string voiceClip = "battle";
  float voiceLength = 0.5f;  // seconds a voice stays busy
  int bodyLayer = 8, weaponLayer = 9, projectileLayer = 10;
};

}  // namespace game
