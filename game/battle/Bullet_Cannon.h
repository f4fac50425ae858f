#pragma once
#include "game/battle/BattleTypes.h"
#include "game/battle/Projectile.h"

namespace engine {
class ParticleSystem;
}

namespace game {

// Heavy projectiles (cannon balls, stones, spears, lances, bolts of magic, shurikens): drop in an arc
// and hurt living enemies they pass through; a single-target one is spent on the first.
class Bullet_Cannon : public Projectile {
 public:
  void OnEnable() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;

  // Spent: hidden at once, or left lying harmless for `delayStop` seconds.
  void StopLogic();
  // The impact's effect and sound.
  void CheckExplode();

  bool canBeBlocked = false;
  bool canAlwaysBeBlocked = false;
  bool isSingleTarget = true;
  float rotateSpeed = 1;
  float delayStop = 0;
  engine::Ref<engine::ParticleSystem> explosionParticle;
  PlayAudioType explosionAudioType = PlayAudioType::NONE;
  bool stoped = false;
  engine::Vec3 rotateDir{0.0f};

  static constexpr const char* kDelayedStop = "DelayedStop";

 private:
  engine::Routine DelayedStop();
};

}  // namespace game
