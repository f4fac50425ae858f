#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class ParticleSystem;
}

namespace game {

class AudioBattleManager;
class GameController;
class PlayerMovement;

// A bomber's bomb: an enemy touching it lights a 2-second fuse; the blast hurts every enemy within
// `radius` with the full damage and kills the bomber.
class WeaponBomb : public engine::Component {
 public:
  void Awake() override;
  void OnTriggerEnter(engine::Collider& other) override;

  void Explode();
  void Reset();  // cancel the fuse

  engine::Ref<engine::Transform> parent;  // the unit's root
  float damage = 10;
  float radius = 3;
  uint32_t botLayer = ~0u;
  engine::Ref<engine::ParticleSystem> explosionParticle;

  PlayerMovement* playerMovement = nullptr;
  GameController* gc = nullptr;
  AudioBattleManager* audioBattleManager = nullptr;
  bool isPlayer = false;
  bool isAttacking = false;
  bool exploded = false;

  static constexpr float kFuse = 2.0f;

 private:
  bool IsLivingEnemy(engine::GameObject& go) const;
  engine::Routine Fuse();
};

}  // namespace game
