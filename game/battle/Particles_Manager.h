#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class ParticleSystem;
}

namespace game {

// One effect object of a bank.
struct ParticlesValues {
  engine::Ref<engine::GameObject> thisGO;
  engine::Ref<engine::Transform> thisTransform;
  engine::Ref<engine::ParticleSystem> thisParticle;
};

// The four fixed effect banks: pistol flash, cannon blast, giant ground dust, rifle flash. An effect
// takes the first object of its bank that is not playing; with all of them playing it is dropped.
// The banks never grow. Found by the tag "Particles_Manager".
class Particles_Manager : public engine::Component {
 public:
  void Awake() override;  // records the banks

  // At the muzzle's position and rotation.
  void PlayPistolParticle(const engine::Transform& pointer);
  void PlayCannonParticle(const engine::Transform& pointer);
  void PlayMuzzleParticle(const engine::Transform& pointer);
  // Position only (the caller passes height 0).
  void PlayGiantParticle(const engine::Vec3& position);

  // Template data: the effect objects of each bank.
  std::vector<engine::Ref<engine::GameObject>> PistolParticles, CannonParticles, GiantParticles,
      MuzzleParticles;
  // Built at creation, same order as the banks above.
  std::vector<ParticlesValues> RifleParticlesValues, CannonParticleValues, GiantParticlesValues,
      MuzzleParticlesValues;

 private:
  // The first effect of the bank that is free, or none.
  static const ParticlesValues* Free(const std::vector<ParticlesValues>& bank);
  static void Show(const ParticlesValues& v, const engine::Vec3& position, const engine::Quat* rotation);
};

}  // namespace game
