#pragma once
// The extra parts of special units; the unit's PlayerMovement owns one record per kind and uses the
// one matching its SpecialBotType. All references are template data.
#include "engine/audio/AudioSource.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace engine {
class Animator;
class Collider;
class ParticleSystem;
}  // namespace engine

namespace game {

// A crewed machine: its own animation, turned toward the target, collider off at death.
struct SpecialBot_Machine {
  engine::Ref<engine::Animator> animator;
  engine::Ref<engine::Transform> transform;
  engine::Ref<engine::Collider> collider;
};
using SpecialBot_Cannon = SpecialBot_Machine;
using SpecialBot_Catapult = SpecialBot_Machine;
using SpecialBot_Ballista = SpecialBot_Machine;

struct SpecialBot_Horse {
  engine::Ref<engine::Animator> animator;
};

struct SpecialBot_Shield {
  engine::Ref<engine::GameObject> shield;
  int maxArrows = 0;
  int arrowsCount = 0;
  // May one more arrow stick? Counts it when it may.
  bool CheckPutArrow() {
    if (arrowsCount >= maxArrows) return false;
    ++arrowsCount;
    return true;
  }
};

struct SpecialBot_Dragon {
  engine::Ref<engine::Transform> weapon;  // the breath object whose depth scale is tweened
  engine::Ref<engine::ParticleSystem> particle;
  engine::Ref<engine::AudioSource> fireAudio;
};

struct SpecialBot_Mage {
  engine::Ref<engine::ParticleSystem> chargeParticle;
};

}  // namespace game
