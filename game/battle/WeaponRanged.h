#pragma once
#include <array>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/battle/BattleTypes.h"

namespace game {

class BasicPoolManager;
class Particles_Manager;

// A bow, gun, machine, spell or throwing hand: turns a shot into a projectile of its family, with a
// launch speed and pitch that follow the distance to the target. The unit decides when and where
// (aimed, or straight along the muzzle's heading).
class WeaponRanged : public engine::Component {
 public:
  void Awake() override;  // takes the owner as `parent`, finds the pools and the effect banks

  // Aimed at a world position; `distance` is the shooter's distance to its target.
  void Attack(float distance, const engine::Vec3& target, bool isPlayer, bool fixRotationX);
  // Along the muzzle's heading, aiming `distance` ahead of it.
  void StraightAttack(float distance, bool isPlayer, bool fixRotationX);
  void ThroughProjectile(float distance, const engine::Vec3& target, bool isPlayer);
  // Shows the thrown item in the hand again (catapult, ballista, lance, axe, grenade).
  void Reload();

  // The pool tag of each family, by RangedWeaponType.
  static const char* PoolTag(RangedWeaponType type);
  static constexpr int kFamilies = 13;

  engine::Ref<engine::Transform> projectileStartTransform;  // the muzzle or throwing hand
  engine::Ref<engine::Transform> parent;                    // replaced by the owning unit's root
  RangedWeaponType rangedWeaponType = RangedWeaponType::BOW;
  float minDist = 20, maxDist = 30;
  bool shouldChangeSpeed = true;
  float minSpeed = 20, maxSpeed = 40;
  bool shouldRotate = false;
  float minRot = -10, maxRot = -25;  // degrees of pitch; negative raises the nose
  bool fixRotationX = true;
  float damage = 10;  // replaced by the unit's damage

  // The last shot.
  float speed = 0;
  float t = 0;  // distance factor, unclamped
  engine::Quat tempRot{1, 0, 0, 0};
  engine::Vec3 tempDir{0.0f};

  std::array<BasicPoolManager*, kFamilies> pools{};
  Particles_Manager* particles_Manager = nullptr;
};

}  // namespace game
