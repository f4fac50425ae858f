/*
 * Arming sets canAttack and zeroes the hit count; trigger contacts then deal damage until the
 * count reaches penetration or Reset disarms the weapon. In continuous mode each counted hit also
 * starts a Burn routine for the struck unit, which repeats half damage every kBurnTick while the
 * weapon stays armed and the unit lives.
 */
#include "game/battle/WeaponMelee.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/battle/BotInfo.h"
#include "game/battle/GameController.h"
#include "game/battle/PlayerMovement.h"

namespace game {

namespace {
constexpr float kBurnTick = 0.5f;
}

void WeaponMelee::Awake() {
  playerMovement = gameObject().GetComponentInParent<PlayerMovement>();
  if (parent && playerMovement) parent = playerMovement->transform();
  if (engine::GameObject* go = world().FindWithTag(tags::kGameController))
    gc = go->GetComponent<GameController>();
}

void WeaponMelee::Attack() {
  isDPS = false;
  countPene = 0;
  canAttack = true;
}

void WeaponMelee::AttackDPS() {
  countPene = 0;
  canAttack = true;
  isDPS = true;
}

void WeaponMelee::Reset() {
  canAttack = false;
  StopAllRoutines();
}

void WeaponMelee::OnTriggerEnter(engine::Collider& other) {
  if (!canAttack) return;
  if (!playerMovement || playerMovement->isDead) {
    Reset();
    return;
  }
  engine::GameObject& go = other.gameObject();
  // The owner's own body is skipped here, before the lookup by name.
  if (!go.CompareTag(tags::kPlayer) || &go.transform() == parent.get()) return;
  BotInfo* info = gc ? gc->bots->Find(go.name()) : nullptr;
  PlayerMovement* struck = info ? info->playerMovement.get() : nullptr;
  if (!struck || struck->isPlayer == isPlayer || struck->isDead) return;
  struck->ReceiveDamage(damage, canBeBlocked, playerMovement->playerBotInfo);
  // Tested after the damage, so the first hit lands even with penetration 0. With penetration 2,
  // the second hit disarms the weapon and later contacts return at the top.
  if (++countPene >= penetration) canAttack = false;
  playerMovement->HittedTarget();
  if (isDPS) StartRoutine(Burn(struck));
}

engine::Routine WeaponMelee::Burn(PlayerMovement* struck) {
  // Units are never destroyed during a battle, so the pointer outlives the routine (Reset ends it).
  for (;;) {
    co_await engine::WaitForSeconds{kBurnTick};
    if (!canAttack) co_return;
    if (!struck->isDead) {
      struck->ReceiveDamage(damage * 0.5f, canBeBlocked, playerMovement->playerBotInfo);
      // Read again after the hit, so a disarm made during ReceiveDamage ends the routine at once.
      if (!canAttack) co_return;
    }
    if (struck->isDead) co_return;
  }
}

}  // namespace game
