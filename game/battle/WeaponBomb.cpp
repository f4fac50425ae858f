/*
 * Runs a bomb from first contact to blast. A trigger contact with a living enemy starts the fuse
 * routine, which waits and then calls Explode. isAttacking and exploded together block a second
 * fuse, and only Reset clears them, so a reused bomb needs Reset before it can light again.
 * Contact while the owner is missing or dead cancels a running fuse.
 */
#include "game/battle/WeaponBomb.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/ParticleSystem.h"
#include "game/audio/AudioBattleManager.h"
#include "game/battle/BotInfo.h"
#include "game/battle/GameController.h"
#include "game/battle/PlayerMovement.h"

namespace game {

namespace {
constexpr const char* kFuseRoutine = "Fuse";
}

void WeaponBomb::Awake() {
  if (engine::Transform* p = parent.get()) {
    playerMovement = p->gameObject().GetComponent<PlayerMovement>();
    // Contacts are compared with parent to exclude the owner, so it must be the transform that
    // carries PlayerMovement.
    if (playerMovement) parent = playerMovement->transform();
  }
  if (engine::GameObject* go = world().FindWithTag(tags::kGameController))
    gc = go->GetComponent<GameController>();
  if (engine::GameObject* go = world().FindWithTag(tags::kAudioBattleManager))
    audioBattleManager = go->GetComponent<AudioBattleManager>();
}

bool WeaponBomb::IsLivingEnemy(engine::GameObject& go) const {
  if (!go.CompareTag(tags::kPlayer) || &go.transform() == parent.get()) return false;
  // The unit is looked up by object name, so a name the bots registry does not hold counts as no
  // enemy.
  BotInfo* info = gc ? gc->bots->Find(go.name()) : nullptr;
  PlayerMovement* pm = info ? info->playerMovement.get() : nullptr;
  return pm && pm->isPlayer != isPlayer && !pm->isDead;
}

void WeaponBomb::OnTriggerEnter(engine::Collider& other) {
  if (!playerMovement || playerMovement->isDead) {
    Reset();
    return;
  }
  if (isAttacking || exploded) return;
  if (!IsLivingEnemy(other.gameObject())) return;
  isAttacking = true;
  StartRoutine(kFuseRoutine, Fuse());
}

engine::Routine WeaponBomb::Fuse() {
  co_await engine::WaitForSeconds{kFuse};
  Explode();
}

void WeaponBomb::Explode() {
  exploded = true;
  const engine::Vec3 at = transform().position();
  BotInfo* owner = playerMovement ? playerMovement->playerBotInfo : nullptr;
  ColliderLists::Lease lease(gc ? &gc->blastLists : nullptr);
  std::vector<engine::Collider*>& hits = lease.list();
  world().GetSystem<engine::PhysicsWorld>().OverlapSphere(at, radius, hits, botLayer);
  for (engine::Collider* c : hits) {
    engine::GameObject& go = c->gameObject();
    // Tested per hit at blast time, so a unit already dead by its turn takes nothing. Passing also
    // proves that gc and the looked-up entries are non-null, which the next line relies on.
    if (!IsLivingEnemy(go)) continue;
    gc->bots->Find(go.name())->playerMovement->ReceiveDamage(damage, false, owner);
  }
  if (engine::ParticleSystem* p = explosionParticle.get()) p->Play();
  if (playerMovement) playerMovement->Die();
  if (audioBattleManager) audioBattleManager->PlayAudio_BomberHit(at);
  gameObject().SetActive(false);
}

void WeaponBomb::Reset() {
  StopRoutine(kFuseRoutine);
  isAttacking = false;
  exploded = false;
}

}  // namespace game
