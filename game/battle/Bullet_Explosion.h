#pragma once
#include <cstdint>

#include "game/battle/BattleTypes.h"
#include "game/battle/Projectile.h"

namespace engine {
class ParticleSystem;
}

namespace game {

// Grenades and the ice dragon's ball: drop in an arc and burst on the first living enemy body or on
// the ground, hurting every living enemy within `radius` with the full damage.
class Bullet_Explosion : public Projectile {
 public:
  void OnEnable() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;

  void StopLogic();  // as a heavy projectile's
  void Explode();

  float radius = 3;
  uint32_t botLayer = ~0u;    // the layers that hold unit bodies
  bool canBeBlocked = false;  // template only: a blast is never blockable
  float rotateSpeed = 1;
  float delayStop = 0;
  bool disableMeshRenderer = false;
  engine::Ref<engine::GameObject> meshRenderer;  // the visible body, hidden by the burst
  engine::Ref<engine::ParticleSystem> explosionParticle;
  PlayAudioType explosionAudioType = PlayAudioType::NONE;
  bool stoped = false;
  engine::Vec3 rotateDir{0.0f};

  static constexpr const char* kDelayedStop = "DelayedStop";

 private:
  engine::Routine DelayedStop();
};

}  // namespace game
