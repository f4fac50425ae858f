/*
 * Moves an arrow along its arc until it ends in one of two ways: hidden, or stuck to a shield with
 * its collider off. The stoped flag survives a re-enable, since OnEnable only recomputes the drop
 * axis, so Reset must clear it before the arrow can fly again.
 */
#include "game/battle/Arrow.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/battle/PlayerMovement.h"

namespace game {

void Arrow::OnEnable() {
  rotateDir = DropAxis(transform());
}

void Arrow::Update() {
  if (stoped) return;
  if (!FlyArc(rotateDir, rotateSpeed)) Stop();
}

void Arrow::OnTriggerEnter(engine::Collider& other) {
  // Enters of one step arrive together: a stuck or spent arrow ignores the rest.
  if (stoped || !gameObject().activeInHierarchy()) return;
  engine::GameObject& go = other.gameObject();
  if (go.CompareTag(tags::kPlayer)) {
    if (PlayerMovement* pm = LivingEnemy(go)) {
      pm->ReceiveDamage(damage, canBeBlocked, canAlwaysBeBlocked);
      Stop();
    }
  } else if (go.CompareTag(tags::kShield)) {
    PlayerMovement* owner = LivingEnemy(go, true);
    if (!owner) return;
    owner->ReceiveDamage(damage, canBeBlocked, canAlwaysBeBlocked);
    // Damage has been dealt by now either way; this only decides whether the arrow stays visible
    // on the shield.
    if (canPutOnShield && owner->specialBot_Shield.CheckPutArrow())
      PutArrow(go.transform());
    else
      Stop();
  }
}

void Arrow::PutArrow(engine::Transform& shield) {
  stoped = true;
  // Stuck, it has nothing to do in a frame until reset.
  world().SetResting(*this, true);
  SetColliderEnabled(false);
  ShieldPosition(shield.position());
  transform().SetParent(&shield, true);
}

void Arrow::ShieldPosition(const engine::Vec3& shieldPosition) {
  engine::Transform& t = transform();
  const float d = glm::distance(t.position(), shieldPosition);
  // At distance 5 the arrow moves 4 forward; closer than 1 the step is negative and it backs out.
  t.SetPosition(t.position() + t.forward() * (d - 1.0f));
}

void Arrow::Reset() {
  stoped = false;
  world().SetResting(*this, false);
  SetColliderEnabled(true);
}

}  // namespace game
