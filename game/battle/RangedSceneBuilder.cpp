/*
 * Turns the authored records into live scene objects in three stages: projectile pools, effect
 * banks, then battle voices. Each pool, bank and voice holder is made inactive, tagged and filled,
 * and only then activated, so its component already has its contents when it goes live. Projectile
 * templates and single effects stay inactive when Build returns. The layer rules are set before
 * any projectile exists. Nothing here looks for earlier objects, so a second Build in the same
 * world would add a second set.
 */
#include "game/battle/RangedSceneBuilder.h"

#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/audio/AudioBattleManager.h"
#include "game/battle/Arrow.h"
#include "game/battle/BasicPoolManager.h"
#include "game/battle/Bullet.h"
#include "game/battle/Bullet_Cannon.h"
#include "game/battle/Bullet_Explosion.h"
#include "game/battle/Particles_Manager.h"
#include "game/battle/WeaponRanged.h"

namespace game {

namespace {

using engine::GameObject;

GameObject& Child(engine::World& world, GameObject& parent, const char* name) {
  return world.CreateObject(name, &parent.transform());
}

void Draw(GameObject& on, const ShapeDef& s) {
  on.transform().SetLocalPosition(s.position);
  on.transform().SetLocalEulerAngles(s.rotation);
  on.transform().SetLocalScale(s.size);
  on.AddComponent<engine::MeshRenderer>(s.shape, s.color);
}

// A hidden projectile template of one family.
GameObject& ProjectileTemplate(engine::World& world, RangedWeaponType type, const ProjectileDef& p,
                               const RangedSceneDef& def) {
  GameObject& go = world.CreateObject(std::string("Projectile_").append(WeaponRanged::PoolTag(type)));
  go.SetActive(false);
  go.SetLayer(def.projectileLayer);
  auto& sphere = go.AddComponent<engine::SphereCollider>();
  sphere.SetTrigger(true);
  sphere.SetRadius(p.colliderRadius);
  // Makes the effect child only when called: a heavy projectile asks for it if the record says so,
  // a burst in every case. Both ends of the lifetime range are equal, so its particles all last
  // impactDuration.
  auto impact = [&]() -> engine::ParticleSystem& {
    GameObject& fx = Child(world, go, "Impact");
    auto& ps = fx.AddComponent<engine::ParticleSystem>();
    ps.playOnAwake = false;
    ps.duration = p.impactDuration;
    ps.startLifetime = {p.impactDuration, p.impactDuration};
    return ps;
  };
  // Set once the look hangs under a burst's Body, so that the common step after the switch doesn't
  // draw it a second time on the root.
  bool drawn = false;
  switch (p.flight) {
    case ProjectileFlight::Arc: {
      auto& a = go.AddComponent<Arrow>();
      a.rotateSpeed = p.rotateSpeed;
      a.canBeBlocked = p.canBeBlocked;
      a.canAlwaysBeBlocked = p.canAlwaysBeBlocked;
      a.canPutOnShield = p.canPutOnShield;
      break;
    }
    case ProjectileFlight::Straight: {
      auto& b = go.AddComponent<Bullet>();
      b.canBeBlocked = p.canBeBlocked;
      b.canAlwaysBeBlocked = p.canAlwaysBeBlocked;
      break;
    }
    case ProjectileFlight::Heavy: {
      auto& c = go.AddComponent<Bullet_Cannon>();
      c.rotateSpeed = p.rotateSpeed;
      c.isSingleTarget = p.isSingleTarget;
      c.delayStop = p.delayStop;
      c.canBeBlocked = p.canBeBlocked;
      c.canAlwaysBeBlocked = p.canAlwaysBeBlocked;
      if (p.impact) c.explosionParticle = impact();
      c.explosionAudioType = p.explosionAudioType;
      break;
    }
    case ProjectileFlight::Burst: {
      auto& e = go.AddComponent<Bullet_Explosion>();
      e.rotateSpeed = p.rotateSpeed;
      e.delayStop = p.delayStop;
      e.radius = p.radius;
      // A bit mask, not a layer number: bodyLayer 8 gives 1u << 8 = 256.
      e.botLayer = 1u << def.bodyLayer;
      e.explosionAudioType = p.explosionAudioType;
      // The body disappears in the blast; the impact effect shows where it was.
      e.disableMeshRenderer = true;
      // Body carries no renderer of its own; the look is its child, while the impact effect hangs
      // from the projectile root and so lies outside what Body holds.
      GameObject& body = Child(world, go, "Body");
      e.meshRenderer = body;
      if (p.look) {
        Draw(Child(world, body, "Look"), *p.look);
        drawn = true;
      }
      e.explosionParticle = impact();
      break;
    }
  }
  if (p.look && !drawn) Draw(Child(world, go, "Look"), *p.look);
  return go;
}

}  // namespace

void RangedSceneBuilder::Build(engine::World& world, const RangedSceneDef& def) {
  auto& physics = world.GetSystem<engine::PhysicsWorld>();
  physics.IgnoreLayerCollision(def.projectileLayer, def.projectileLayer);
  physics.IgnoreLayerCollision(def.projectileLayer, def.weaponLayer);

  // The family number indexes def.projectiles, so kFamilies must not exceed that array's 13
  // records. PoolTag gives both the pool's name and its tag.
  for (int i = 0; i < WeaponRanged::kFamilies; ++i) {
    const auto type = static_cast<RangedWeaponType>(i);
    const ProjectileDef& p = def.projectiles[static_cast<size_t>(i)];
    GameObject& tpl = ProjectileTemplate(world, type, p, def);
    GameObject& poolGo = world.CreateObject(WeaponRanged::PoolTag(type));
    poolGo.SetActive(false);
    poolGo.SetTag(WeaponRanged::PoolTag(type));
    auto& pool = poolGo.AddComponent<BasicPoolManager>();
    pool.item = tpl;
    pool.startNumber = p.startNumber;
    poolGo.SetActive(true);
  }

  GameObject& fx = world.CreateObject(tags::kParticlesManager);
  fx.SetActive(false);
  fx.SetTag(tags::kParticlesManager);
  auto& banks = fx.AddComponent<Particles_Manager>();
  // Same order as def.banks, since the two are paired by index alone; reordering one without the
  // other would give a bank another's look, and a fifth record would need a fifth list.
  std::vector<engine::Ref<GameObject>>* lists[] = {&banks.PistolParticles, &banks.CannonParticles,
                                                   &banks.GiantParticles, &banks.MuzzleParticles};
  for (size_t b = 0; b < def.banks.size(); ++b)
    for (int i = 0; i < def.banks[b].count; ++i) {
      GameObject& e = Child(world, fx, "Effect");
      // The effect's own inactive flag keeps it off when the parent bank is activated below.
      e.SetActive(false);
      auto& ps = e.AddComponent<engine::ParticleSystem>();
      ps.duration = def.banks[b].duration;
      ps.startLifetime = {def.banks[b].lifetime, def.banks[b].lifetime};
      ApplyLook(def.banks[b].look, ps);
      lists[b]->emplace_back(e);
    }
  fx.SetActive(true);

  GameObject& audio = world.CreateObject(tags::kAudioBattleManager);
  audio.SetActive(false);
  audio.SetTag(tags::kAudioBattleManager);
  auto& voices = audio.AddComponent<AudioBattleManager>();
  // One clip shared by every voice; each source holds the same pointer.
  auto clip = std::make_shared<engine::AudioClip>(engine::AudioClip{def.voiceClip, def.voiceLength});
  for (auto& kind : voices.voices)
    for (int i = 0; i < def.voicesPerKind; ++i) {
      GameObject& v = Child(world, audio, "Voice");
      v.AddComponent<engine::AudioSource>().clip = clip;
      kind.emplace_back(v);
    }
  audio.SetActive(true);
}

// Derives ranges from single authored values: size 0.3 gives 0.21 to 0.39, speed 2 gives 1.2 to 2.
// Old bursts are cleared first, so applying a look again replaces them, and a burst of 0 leaves
// only the steady rate.
void RangedSceneBuilder::ApplyLook(const ParticleLook& look, engine::ParticleSystem& ps) {
  ps.startColor = look.color;
  ps.startColorAlt = look.color2;
  ps.startSize = {look.size * 0.7f, look.size * 1.3f};
  ps.startSpeed = {look.speed * 0.6f, look.speed};
  ps.bursts.clear();
  if (look.burst > 0) ps.bursts.push_back({0, look.burst});
  ps.rateOverTime = look.rate;
  ps.gravityModifier = look.gravity;
  ps.shapeAngle = look.spread;
  ps.sizeOverLifetime = {1.0f, 0.3f};
}

}  // namespace game
