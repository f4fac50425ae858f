/*
 * Ends a flight in one of two ways, when FlyArc reports the arc is over or when a living enemy is
 * touched, and both run StopLogic and then Explode. The blast looks up bodies around the final
 * position itself, so the touched enemy gets no separate hit.
 */
#include "game/battle/Bullet_Explosion.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/ParticleSystem.h"
#include "game/audio/AudioBattleManager.h"
#include "game/battle/GameController.h"
#include "game/battle/PlayerMovement.h"

namespace game {

void Bullet_Explosion::OnEnable() {
  rotateDir = DropAxis(transform());
  stoped = false;
  // The last burst may have hidden the body, so a reused projectile has to show it again.
  if (engine::GameObject* m = meshRenderer.get()) m->SetActive(true);
}

void Bullet_Explosion::Update() {
  if (stoped) return;
  if (!FlyArc(rotateDir, rotateSpeed)) {
    StopLogic();
    Explode();
  }
}

void Bullet_Explosion::OnTriggerEnter(engine::Collider& other) {
  // Without a delay StopLogic hides the object and leaves stoped false, so the active check is
  // what keeps a second contact from bursting it again.
  if (stoped || !gameObject().activeInHierarchy()) return;
  if (!LivingEnemy(other.gameObject())) return;
  StopLogic();
  Explode();
}

void Bullet_Explosion::StopLogic() {
  if (delayStop == 0.0f) {
    Hide();
    return;
  }
  // Blocks Update and further contacts while the object stays shown.
  stoped = true;
  // Only the routine is left to run until it hides; showing it again lists it anew.
  world().SetResting(*this, true);
  StartRoutine(kDelayedStop, DelayedStop());
}

engine::Routine Bullet_Explosion::DelayedStop() {
  co_await engine::WaitForSeconds{delayStop};
  Hide();
}

void Bullet_Explosion::Explode() {
  if (disableMeshRenderer)
    if (engine::GameObject* m = meshRenderer.get()) m->SetActive(false);
  if (engine::ParticleSystem* p = explosionParticle.get()) p->Play();
  const engine::Vec3 at = transform().position();
  if (explosionAudioType == PlayAudioType::MAGE && audioBattleManager)
    audioBattleManager->PlayAudio_MageHit(at);
  ColliderLists::Lease lease(gc ? &gc->blastLists : nullptr);
  std::vector<engine::Collider*>& hits = lease.list();
  world().GetSystem<engine::PhysicsWorld>().OverlapSphere(at, radius, hits, botLayer);
  for (engine::Collider* c : hits)
    if (PlayerMovement* pm = LivingEnemy(c->gameObject())) pm->ReceiveDamage(damage, false, false);
}

}  // namespace game
