/*
 * Plays battle effects from banks of ready-made objects. Awake turns each bank into records
 * holding the object, its transform and its particle system; each Play method then asks Free for a
 * record and hands it to Show. Nothing is handed back afterwards.
 */
#include "game/battle/Particles_Manager.h"

#include "engine/render/ParticleSystem.h"

namespace game {

namespace {
void Record(const std::vector<engine::Ref<engine::GameObject>>& objects, std::vector<ParticlesValues>& out) {
  out.clear();
  for (const auto& ref : objects) {
    ParticlesValues v;
    // A dead reference still gets an empty record, which keeps the indices equal to the source
    // bank's; Free passes over it.
    if (engine::GameObject* go = ref.get()) {
      v.thisGO = go;
      v.thisTransform = go->transform();
      v.thisParticle = go->GetComponent<engine::ParticleSystem>();
    }
    out.push_back(v);
  }
}
}  // namespace

void Particles_Manager::Awake() {
  // The pistol bank lands in RifleParticlesValues, the list PlayPistolParticle reads.
  Record(PistolParticles, RifleParticlesValues);
  Record(CannonParticles, CannonParticleValues);
  Record(GiantParticles, GiantParticlesValues);
  Record(MuzzleParticles, MuzzleParticlesValues);
}

const ParticlesValues* Particles_Manager::Free(const std::vector<ParticlesValues>& bank) {
  for (const ParticlesValues& v : bank) {
    // Playing is the only busy mark, so an effect that ends is free again by itself.
    const engine::ParticleSystem* p = v.thisParticle.get();
    if (p && v.thisGO && !p->isPlaying()) return &v;
  }
  return nullptr;
}

void Particles_Manager::Show(const ParticlesValues& v, const engine::Vec3& position,
                             const engine::Quat* rotation) {
  v.thisGO->SetActive(true);
  // Placed before Play, so the effect starts at the new spot.
  if (engine::Transform* t = v.thisTransform.get()) {
    t->SetPosition(position);
    if (rotation) t->SetRotation(*rotation);
  }
  v.thisParticle->Play();
}

void Particles_Manager::PlayPistolParticle(const engine::Transform& pointer) {
  if (const ParticlesValues* v = Free(RifleParticlesValues))
    Show(*v, pointer.position(), &pointer.rotation());
}

void Particles_Manager::PlayCannonParticle(const engine::Transform& pointer) {
  if (const ParticlesValues* v = Free(CannonParticleValues))
    Show(*v, pointer.position(), &pointer.rotation());
}

void Particles_Manager::PlayMuzzleParticle(const engine::Transform& pointer) {
  if (const ParticlesValues* v = Free(MuzzleParticlesValues))
    Show(*v, pointer.position(), &pointer.rotation());
}

void Particles_Manager::PlayGiantParticle(const engine::Vec3& position) {
  // The null rotation leaves the object turned as it was.
  if (const ParticlesValues* v = Free(GiantParticlesValues)) Show(*v, position, nullptr);
}

}  // namespace game
