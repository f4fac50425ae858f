#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/battle/BattleTypes.h"

namespace game {

// A bow, gun, cannon or spell: fires projectiles from its pool. The unit decides when and where
// (aimed or straight along its heading); the weapon turns that into a projectile.
class WeaponRanged : public engine::Component {
 public:
  // Aimed at a target position d away.
  virtual void Attack(float d, const engine::Vec3& target, bool isPlayer, bool fixRotationX);
  // Along the weapon's own heading.
  virtual void StraightAttack(float d, bool isPlayer, bool fixRotationX);
  virtual void Reload();

  RangedWeaponType rangedWeaponType = RangedWeaponType::BOW;
  float minDist = 0;  // mounted archers keep at least this far away
  float damage = 10;

  // What was asked of the weapon; read by tests and the battle log.
  int shotsAimed = 0;
  int shotsStraight = 0;
  int reloads = 0;
};

}  // namespace game
