#include "game/battle/Projectile.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/audio/AudioBattleManager.h"
#include "game/battle/BotInfo.h"
#include "game/battle/GameController.h"
#include "game/battle/PlayerMovement.h"

namespace game {

void Projectile::Awake() {
  thisTR = &transform();
  if (!col) col = gameObject().GetComponent<engine::Collider>();
  engine::World& w = world();
  if (engine::GameObject* go = w.FindWithTag(tags::kGameController)) gc = go->GetComponent<GameController>();
  if (engine::GameObject* go = w.FindWithTag(tags::kAudioBattleManager))
    audioBattleManager = go->GetComponent<AudioBattleManager>();
}

PlayerMovement* Projectile::LivingEnemy(engine::GameObject& struck, bool orShield) const {
  if (!struck.CompareTag(tags::kPlayer) && !(orShield && struck.CompareTag(tags::kShield))) return nullptr;
  if (&struck.transform() == parent.get() || !gc) return nullptr;
  BotInfo* info = gc->bots->Find(struck.name());
  PlayerMovement* pm = info ? info->playerMovement.get() : nullptr;
  if (!pm || pm->isPlayer == isPlayer || pm->isDead) return nullptr;
  return pm;
}

void Projectile::SetColliderEnabled(bool on) {
  if (!col) col = gameObject().GetComponent<engine::Collider>();  // a copy that was never shown yet
  if (engine::Collider* c = col.get()) c->SetEnabled(on);
}

void Projectile::Hide() {
  gameObject().SetActive(false);
}

engine::Vec3 Projectile::DropAxis(const engine::Transform& t) {
  const engine::Vec3 side = glm::cross(t.forward(), engine::kUp);
  // Straight up or down has no side; such a shot simply does not curve.
  return glm::dot(side, side) > 1e-12f ? -glm::normalize(side) : engine::Vec3(0.0f);
}

bool Projectile::Grounded() const {
  return thisTR->position().y <= 0.0f;
}

float Projectile::DeltaTime() const {
  return world().time().deltaTime();
}

bool Projectile::FlyArc(const engine::Vec3& rotateDir, float rotateSpeed) {
  if (Grounded()) return false;
  const float dt = DeltaTime();
  // The world rotation as it stands before the move, which leaves it as it is: read again after the
  // write, it would be worked out afresh from the parent's.
  const engine::Quat rot = thisTR->rotation();
  thisTR->SetPosition(thisTR->position() + rot * engine::kForward * speed * dt);
  const engine::Vec3 by = rotateDir * rotateSpeed * dt;
  if (!hasLastTurn_ || std::memcmp(&by, &lastTurnBy_, sizeof by) != 0) {
    lastTurn_ = engine::EulerToQuat(by);
    lastTurnBy_ = by;
    hasLastTurn_ = true;
  }
  thisTR->SetRotation(lastTurn_ * rot);
  return true;
}

}  // namespace game
