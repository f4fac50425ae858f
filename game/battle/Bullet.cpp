/*
 * Flies a bullet straight ahead until a hit, the ground or the timer started in OnEnable hides it.
 */
#include "game/battle/Bullet.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/battle/PlayerMovement.h"

namespace game {

void Bullet::OnEnable() {
  StartRoutine(kAutoStop, AutoStop());
}

engine::Routine Bullet::AutoStop() {
  co_await engine::WaitForSeconds{kLifetime};
  Hide();
}

void Bullet::Update() {
  if (Grounded()) {
    Stop();
    return;
  }
  thisTR->SetPosition(thisTR->position() + thisTR->forward() * speed * DeltaTime());
}

void Bullet::OnTriggerEnter(engine::Collider& other) {
  if (!gameObject().activeInHierarchy()) return;
  PlayerMovement* pm = LivingEnemy(other.gameObject());
  if (!pm) return;
  pm->ReceiveDamage(damage, canBeBlocked, canAlwaysBeBlocked);
  Stop();
}

void Bullet::Stop() {
  // The timer belongs to this shot and must not outlast it, as the pool may reuse the bullet
  // within its 3 seconds.
  StopRoutine(kAutoStop);
  Hide();
}

}  // namespace game
