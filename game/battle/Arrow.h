#pragma once
#include "game/battle/Projectile.h"

namespace game {

// Arrows, bolts and thrown axes: drop in an arc, hurt the first living enemy body they touch and can
// stick in an enemy's shield (the bearer is hurt all the same) until the pool is reset.
class Arrow : public Projectile {
 public:
  void OnEnable() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;

  void Stop() { Hide(); }
  // Stuck: no longer moves or hits, rides on the shield.
  void PutArrow(engine::Transform& shield);
  // Moves the arrow along its heading to one unit short of the shield's centre.
  void ShieldPosition(const engine::Vec3& shieldPosition);
  // Back to a free arrow (the pool's reset).
  void Reset();

  float rotateSpeed = 1;  // degrees per second of nose drop
  bool canPutOnShield = true;
  bool canBeBlocked = false;
  bool canAlwaysBeBlocked = false;
  bool stoped = false;
  engine::Vec3 rotateDir{0.0f};
};

}  // namespace game
