#pragma once
#include "game/battle/Projectile.h"

namespace game {

// Pistol and rifle bullets: fly straight, hurt the first living enemy body, and vanish on the ground
// or 3 seconds after the shot.
class Bullet : public Projectile {
 public:
  void OnEnable() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;

  void Stop();  // cancels the auto-stop and hides

  bool canBeBlocked = false;
  bool canAlwaysBeBlocked = false;
  bool stoped = false;  // never set: a bullet always moves

  static constexpr float kLifetime = 3.0f;
  static constexpr const char* kAutoStop = "AutoStop";

 private:
  engine::Routine AutoStop();
};

}  // namespace game
