/*
 * Turns a distance and a target point into a launched projectile. Both attack calls store the
 * pitch option and end in ThroughProjectile, which derives rotation and speed, draws a projectile
 * from the pool of the weapon's type, plays the muzzle effect or hides the hand item, and finally
 * hands speed, damage and owner to the projectile. Awake must have filled the pools first, since a
 * type without a pool fires nothing. Reload undoes the hiding for the types that show their item
 * again.
 */
#include "game/battle/WeaponRanged.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/battle/BasicPoolManager.h"
#include "game/battle/Particles_Manager.h"
#include "game/battle/PlayerMovement.h"
#include "game/battle/Projectile.h"

namespace game {

namespace {
// Indexed by the numeric value of RangedWeaponType, so the order here must follow the enumeration,
// and kFamilies must grow with it.
constexpr const char* kPoolTags[WeaponRanged::kFamilies] = {
    "PoolManager_ArrowBow",        "PoolManager_ArrowCrossbow",  "PoolManager_BulletPistol",
    "PoolManager_BulletCannon",    "PoolManager_BulletCatapult", "PoolManager_SpearBallista",
    "PoolManager_SpearHorseMan",   "PoolManager_BulletMage1",    "PoolManager_BulletNinja",
    "PoolManager_BulletIceDragon", "PoolManager_BulletM16",      "PoolManager_BulletAxe",
    "PoolManager_BulletGrenade",
};

// Gives -1 for a value outside the table, which callers test before indexing kPoolTags or pools.
int Index(RangedWeaponType type) {
  const int i = static_cast<int>(type);
  return i >= 0 && i < WeaponRanged::kFamilies ? i : -1;
}

bool HidesHandItem(RangedWeaponType type) {
  switch (type) {
    case RangedWeaponType::CATAPULT:
    case RangedWeaponType::BALLISTA:
    case RangedWeaponType::RANGED_HORSEMAN:
    case RangedWeaponType::MAGE1:
    case RangedWeaponType::NINJA:
    case RangedWeaponType::ICE_DRAGON:
    case RangedWeaponType::AXE:
    case RangedWeaponType::GRENADE:
      return true;
    default:
      return false;
  }
}

// A mage's, ninja's or dragon's hand item stays hidden after the first shot.
bool ReloadShowsHandItem(RangedWeaponType type) {
  switch (type) {
    case RangedWeaponType::CATAPULT:
    case RangedWeaponType::BALLISTA:
    case RangedWeaponType::RANGED_HORSEMAN:
    case RangedWeaponType::AXE:
    case RangedWeaponType::GRENADE:
      return true;
    default:
      return false;
  }
}
}  // namespace

const char* WeaponRanged::PoolTag(RangedWeaponType type) {
  const int i = Index(type);
  return i < 0 ? nullptr : kPoolTags[i];
}

void WeaponRanged::Awake() {
  if (parent)
    if (PlayerMovement* owner = gameObject().GetComponentInParent<PlayerMovement>())
      parent = owner->transform();
  engine::World& w = world();
  // A tag with no object in the world leaves its entry null, and shots of that type then stop
  // before any effect.
  for (int i = 0; i < kFamilies; ++i)
    if (engine::GameObject* go = w.FindWithTag(kPoolTags[i])) pools[i] = go->GetComponent<BasicPoolManager>();
  if (engine::GameObject* go = w.FindWithTag(tags::kParticlesManager))
    particles_Manager = go->GetComponent<Particles_Manager>();
}

void WeaponRanged::Attack(float distance, const engine::Vec3& target, bool isPlayer, bool fixRotation) {
  fixRotationX = fixRotation;
  ThroughProjectile(distance, target, isPlayer);
}

void WeaponRanged::StraightAttack(float distance, bool isPlayer, bool fixRotation) {
  fixRotationX = fixRotation;
  engine::Transform* muzzle = projectileStartTransform.get();
  if (!muzzle) return;
  // The target lies on the muzzle's forward axis, so the computed direction is the heading itself,
  // while distance still drives speed and pitch.
  ThroughProjectile(distance, muzzle->position() + muzzle->forward() * distance, isPlayer);
}

void WeaponRanged::ThroughProjectile(float distance, const engine::Vec3& target, bool isPlayer) {
  engine::Transform* muzzle = projectileStartTransform.get();
  if (!muzzle) return;
  const engine::Vec3 from = muzzle->position();
  const engine::Vec3 dir = target - from;
  engine::Quat rot = engine::LookRotation(dir, engine::kUp);
  tempDir = dir;

  // Replaces the pitch alone; yaw and roll keep the values from the look rotation.
  auto withPitch = [](const engine::Quat& q, float pitch) {
    const engine::Vec3 e = engine::QuatToEuler(q);
    return engine::EulerToQuat({pitch, e.y, e.z});
  };
  if (shouldChangeSpeed || shouldRotate) {
    // An empty range reads as "at or beyond": a division by zero would give no usable speed.
    const float span = maxDist - minDist;
    // With minDist 20 and maxDist 30, distance 25 gives t 0.5, hence speed 30 between 20 and 40,
    // or pitch -17.5 between -10 and -25. Distance 40 gives t 2, which the clamp below turns into
    // 1, so the shot leaves at maxSpeed.
    t = span != 0.0f ? (distance - minDist) / span : (distance < minDist ? 0.0f : 1.0f);
    const float c = std::clamp(t, 0.0f, 1.0f);
    if (shouldChangeSpeed) speed = minSpeed + (maxSpeed - minSpeed) * c;
    if (shouldRotate) rot = withPitch(rot, minRot + (maxRot - minRot) * c);
  }
  // Levels the shot only when no distance-based pitch was applied: shouldRotate takes precedence
  // over fixRotationX.
  if (!shouldRotate && fixRotationX) rot = withPitch(rot, 0.0f);
  if (!shouldChangeSpeed) speed = maxSpeed;
  tempRot = rot;

  const int family = Index(rangedWeaponType);
  BasicPoolManager* pool = family < 0 ? nullptr : pools[family];
  // The last-shot fields are already updated here, but no effect plays and the hand item stays
  // visible.
  if (!pool) return;
  const PoolData pd = pool->Trigger(from, rot, isPlayer);

  switch (rangedWeaponType) {
    case RangedWeaponType::PISTOL:
      if (particles_Manager) particles_Manager->PlayPistolParticle(*muzzle);
      break;
    case RangedWeaponType::CANNON:
      if (particles_Manager) particles_Manager->PlayCannonParticle(*muzzle);
      break;
    case RangedWeaponType::M16:
      if (particles_Manager) particles_Manager->PlayMuzzleParticle(*muzzle);
      break;
    default:
      // The start transform is itself the item in the hand, so hiding it hides the item. Its
      // position was read earlier, into from.
      if (HidesHandItem(rangedWeaponType)) muzzle->gameObject().SetActive(false);
      break;
  }

  engine::GameObject* go = pd.go.get();
  if (Projectile* p = go ? go->GetComponent<Projectile>() : nullptr) {
    p->speed = speed;
    p->damage = damage;
    p->parent = parent;
    // Enabled last, so the collider is switched on only after this shot's speed, damage and owner
    // are in place.
    p->SetColliderEnabled(true);
  }
}

void WeaponRanged::Reload() {
  if (!ReloadShowsHandItem(rangedWeaponType)) return;
  if (engine::Transform* muzzle = projectileStartTransform.get()) muzzle->gameObject().SetActive(true);
}

}  // namespace game
