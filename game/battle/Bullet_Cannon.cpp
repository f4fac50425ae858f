/*
 * Flies a cannon projectile in an arc and hurts the living enemies it touches. A single-target one
 * stops and plays its hit effects at the first enemy; otherwise it carries on through them until
 * FlyArc reports the end.
 */
#include "game/battle/Bullet_Cannon.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "game/audio/AudioBattleManager.h"
#include "game/battle/PlayerMovement.h"

namespace game {

void Bullet_Cannon::OnEnable() {
  rotateDir = DropAxis(transform());
  // A delayed stop leaves this set, so it is cleared here for the next shot.
  stoped = false;
}

void Bullet_Cannon::Update() {
  if (stoped) return;
  if (!FlyArc(rotateDir, rotateSpeed)) StopLogic();
}

void Bullet_Cannon::OnTriggerEnter(engine::Collider& other) {
  if (stoped || !gameObject().activeInHierarchy()) return;
  PlayerMovement* pm = LivingEnemy(other.gameObject());
  if (!pm) return;
  pm->ReceiveDamage(damage, canBeBlocked, canAlwaysBeBlocked);
  if (isSingleTarget) {
    StopLogic();
    // Reached only through a hit: a flight that ends in Update plays no explosion.
    CheckExplode();
  }
}

void Bullet_Cannon::StopLogic() {
  // Exactly 0 hides at once; otherwise the projectile stays in place, with stoped blocking
  // movement and further hits, until the wait ends.
  if (delayStop == 0.0f) {
    Hide();
    return;
  }
  stoped = true;
  // Only the routine is left to run until it hides; showing it again lists it anew.
  world().SetResting(*this, true);
  StartRoutine(kDelayedStop, DelayedStop());
}

engine::Routine Bullet_Cannon::DelayedStop() {
  co_await engine::WaitForSeconds{delayStop};
  Hide();
}

void Bullet_Cannon::CheckExplode() {
  if (engine::ParticleSystem* p = explosionParticle.get()) p->Play();
  if (explosionAudioType == PlayAudioType::MAGE && audioBattleManager)
    audioBattleManager->PlayAudio_MageHit(transform().position());
}

}  // namespace game
