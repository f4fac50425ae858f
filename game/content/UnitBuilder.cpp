/*
 * Turns a template record into a tree of game objects whose components are wired to one
 * PlayerMovement. Build makes the unit and its model first, then the bones, then whatever hangs on
 * them, because later stages look up objects made by earlier ones. A Skeleton maps bone names to
 * objects for the length of one call. The Melee and Ranged helpers create a weapon, point it back
 * at the unit and return it, so that Build can store it in PlayerMovement. Optional template
 * members decide which special parts exist, and an absent one adds no objects.
 */
#include "game/content/UnitBuilder.h"

#include "game/content/UnitLooks.h"

#include <map>
#include <string>

#include "engine/animation/AnimationLibrary.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "game/battle/AnimationEvents.h"
#include "game/battle/FlyAnimation.h"
#include "game/battle/PlayerMovement.h"
#include "game/battle/WeaponBomb.h"
#include "game/battle/WeaponMelee.h"
#include "game/battle/WeaponRanged.h"

namespace game {

namespace {

using engine::GameObject;
using engine::Vec3;

// The position is in the parent's space, so a child of a bone also follows the scale of the model
// above it.
GameObject& Child(engine::World& world, GameObject& parent, const std::string& name, Vec3 localPos) {
  GameObject& go = world.CreateObject(name, &parent.transform());
  go.transform().SetLocalPosition(localPos);
  return go;
}

void Visual(engine::World&, GameObject& on, const std::string& name, engine::Shape shape, Vec3 pos, Vec3 size,
            Vec3 rotation, const engine::Color& color) {
  UnitLooks::AddShape(on, name, shape, pos, size, rotation, color);
}

// Plain pointers to objects of the unit being built; nothing here owns them, and the struct lives
// only as long as one Build call.
struct Skeleton {
  GameObject* model = nullptr;
  std::map<std::string, GameObject*, std::less<>> bones;
  // An empty or unknown name falls back to the model root instead of failing, so `model` must be
  // set before the first call.
  GameObject& Bone(const std::string& name) const {
    auto it = bones.find(name);
    return it == bones.end() ? *model : *it->second;
  }
};

WeaponMelee& Melee(engine::World& world, const Skeleton& sk, PlayerMovement& pm, const MeleeDef& d,
                   const char* name) {
  // The blade sits at the bone's origin and the offset goes into the collider's centre and the
  // drawn box alike, so the two coincide. With the default size y of 1.2 and centre y of -0.6 both
  // reach from the bone down to y = -1.2.
  GameObject& blade = Child(world, sk.Bone(d.bone), name, {0, 0, 0});
  blade.SetLayer(UnitBuilder::kWeaponLayer);
  auto& box = blade.AddComponent<engine::BoxCollider>();
  box.SetTrigger(true);
  box.SetSize(d.size);
  box.SetCenter(d.center);
  Visual(world, blade, "Look", engine::Shape::Box, d.center, d.size, {0, 0, 0}, d.color);
  auto& w = blade.AddComponent<WeaponMelee>();
  // The weapon refers back to the unit's root, not to the bone it hangs on; its damage is not
  // copied here but stays in PlayerMovement.
  w.parent = pm.transform();
  w.penetration = d.penetration;
  w.canBeBlocked = d.canBeBlocked;
  return w;
}

// The weapon object carries the launch values; its "Muzzle" child is where shots start and holds the
// hand item, so hiding the item leaves the weapon itself alone.
WeaponRanged& Ranged(engine::World& world, GameObject& holder, PlayerMovement& pm, const RangedDef& d,
                     const char* name) {
  GameObject& weapon = Child(world, holder, name, d.position);
  // The rotation goes on the weapon and the muzzle is a child at zero offset, so the muzzle starts
  // out with the same place and heading.
  weapon.transform().SetLocalEulerAngles(d.rotation);
  GameObject& muzzle = Child(world, weapon, "Muzzle", {0, 0, 0});
  if (d.item)
    Visual(world, muzzle, "Item", d.item->shape, d.item->position, d.item->size, d.item->rotation,
           d.item->color);
  auto& w = weapon.AddComponent<WeaponRanged>();
  w.projectileStartTransform = muzzle.transform();
  w.parent = pm.transform();
  w.rangedWeaponType = d.type;
  w.minDist = d.minDist;
  w.maxDist = d.maxDist;
  w.shouldChangeSpeed = d.shouldChangeSpeed;
  w.minSpeed = d.minSpeed;
  w.maxSpeed = d.maxSpeed;
  w.shouldRotate = d.shouldRotate;
  w.minRot = d.minRot;
  w.maxRot = d.maxRot;
  w.fixRotationX = d.fixRotationX;
  return w;
}

}  // namespace

GameObject& UnitBuilder::Build(engine::World& world, const RigDef& rig, const UnitTemplate& u,
                               const engine::AnimationLibrary& animations, engine::Transform* parent) {
  GameObject& go = world.CreateObject(u.name, parent);
  // Switched off before any component or child is added, so the whole tree is put together under
  // an inactive root.
  go.SetActive(false);
  go.SetTag(tags::kPlayer);
  go.SetLayer(kBodyLayer);
  auto& body = go.AddComponent<engine::CapsuleCollider>();
  body.SetRadius(u.radius);
  body.SetHeight(u.height);
  // Half the height up, so the capsule stands on the unit's origin instead of being centred on it:
  // a height of 2 puts the centre at y = 1.
  body.SetCenter({0, u.height * 0.5f, 0});
  go.AddComponent<engine::Rigidbody>();

  Skeleton sk;
  // The rig, its parts and the weapons on its bones scale with the model; the body capsule does not.
  sk.model = &Child(world, go, "Model", u.modelOffset);
  sk.model->transform().SetLocalScale(engine::Vec3(u.scale));
  // A mage's clips raise its charge and second-hand events, and a crew's raise the machine's trigger;
  // only the unit itself takes those, so their animator sits on the unit (it finds the bones below).
  const bool eventsOnUnit = u.special == SpecialBotType::MAGE || u.machine.has_value();
  // The same flag picks the object here and decides below whether a forwarder is needed: an
  // animator on the unit shares its object with PlayerMovement, one on the model does not.
  auto& animator = (eventsOnUnit ? go : *sk.model).AddComponent<engine::Animator>();
  animator.SetController(animations.controller(u.controller));

  // Created before any weapon, because the helpers and the special parts below all take a
  // reference to it.
  auto& pm = go.AddComponent<PlayerMovement>();
  if (!eventsOnUnit) sk.model->AddComponent<AnimationEvents>().playerMovement = pm;
  pm.playerAnimator = animator;
  pm.health = u.health;
  pm.damage = u.damage;
  pm.runSpeed = u.runSpeed;
  pm.walkSpeed = u.walkSpeed;
  pm.hitDistance = u.hitDistance;
  pm.walkDistance = u.walkDistance;
  pm.walkBackDistance = u.walkBackDistance;
  pm.canBlock = u.canBlock;
  pm.isBoss = u.isBoss;
  pm.specialBotType = u.special;
  pm.playAudioType = u.sound;
  pm.hasLongCollider = u.special == SpecialBotType::GIANT;

  // Hangs on the unit, not the model, so its height follows the body capsule and ignores `scale`:
  // a height of 2 puts it at y = 2.3.
  GameObject& marker = Child(world, go, tags::kTeamSprite, {0, u.height + 0.3f, 0});
  marker.AddComponent<engine::SpriteRenderer>();

  // Bones must be listed parents first. A parent that is not in the map yet resolves to the model
  // root, and the child would then hang there with an offset meant for another bone.
  for (const BoneDef& b : rig.bones) {
    GameObject& on = b.parent.empty() ? *sk.model : sk.Bone(b.parent);
    sk.bones[b.name] = &Child(world, on, b.name, b.position);
  }
  // The body's parts ride their bones directly: nothing finds, moves or hides one on its own.
  auto draw = [&](const PartDef& p, const engine::Color& color) {
    UnitLooks::PlaceShape(sk.Bone(p.bone), p.shape, p.position, p.size, p.rotation, color);
  };
  // The shared parts take the kind's tint in place of their own colour, while the kind's own parts
  // keep theirs.
  if (u.baseBody)
    for (const PartDef& p : rig.parts) draw(p, u.tint);
  for (const PartDef& p : u.parts) draw(p, p.color);
  // A rig without a "Head" bone gets no head camera, and the field keeps its default.
  if (auto it = sk.bones.find("Head"); it != sk.bones.end())
    pm.headCamera = Child(world, *it->second, "HeadCamera", {0, 0.3f, 0}).transform();

  if (u.melee) pm.weaponMelee = Melee(world, sk, pm, *u.melee, "Weapon");
  if (u.melee2) pm.weaponMelee2 = Melee(world, sk, pm, *u.melee2, "Weapon2");

  if (u.shield) {
    // The collider and the drawn box are both centred on this object, so the template's position
    // is the middle of the shield.
    GameObject& shield = Child(world, sk.Bone(u.shield->bone), "Shield", u.shield->position);
    shield.SetTag(tags::kShield);
    auto& box = shield.AddComponent<engine::BoxCollider>();
    box.SetTrigger(true);
    box.SetSize(u.shield->size);
    Visual(world, shield, "Look", engine::Shape::Box, {0, 0, 0}, u.shield->size, {0, 0, 0}, u.shield->color);
    pm.specialBot_Shield.shield = shield;
    pm.specialBot_Shield.maxArrows = u.shield->maxArrows;
  }
  if (u.bomb) {
    GameObject& bombGo = Child(world, go, "Bomb", u.bomb->position);
    bombGo.SetLayer(kWeaponLayer);
    auto& sphere = bombGo.AddComponent<engine::SphereCollider>();
    sphere.SetTrigger(true);
    sphere.SetRadius(u.bomb->triggerRadius);
    // Drawn from the trigger radius, not the blast radius: the default 0.6 gives a scale of 0.72.
    Visual(world, bombGo, "Look", engine::Shape::Sphere, {0, 0, 0}, Vec3(u.bomb->triggerRadius * 1.2f),
           {0, 0, 0}, {0.1f, 0.1f, 0.1f, 1.0f});
    auto& bomb = bombGo.AddComponent<WeaponBomb>();
    bomb.parent = pm.transform();
    bomb.radius = u.bomb->radius;
    // A bit mask, not a layer index: layer 8 becomes 1 << 8 = 256.
    bomb.botLayer = 1u << kBodyLayer;
    bomb.explosionParticle = bombGo.AddComponent<engine::ParticleSystem>();
    pm.weaponBomb = bomb;
  }
  GameObject* machineGo = nullptr;
  if (u.machine) {
    GameObject& machine = Child(world, go, "Machine", u.machine->position);
    auto& box = machine.AddComponent<engine::BoxCollider>();
    box.SetTrigger(true);
    box.SetSize(u.machine->size);
    auto& ma = machine.AddComponent<engine::Animator>();
    ma.SetController(animations.controller(u.machine->controller));
    // The machine's animator is separate from the crew's and sits on a child object, so it needs a
    // forwarder of its own to reach PlayerMovement.
    machine.AddComponent<AnimationEvents>().playerMovement = pm;
    Visual(world, machine, "Frame", engine::Shape::Box, {0, 0, 0}, u.machine->size, {0, 0, 0},
           u.machine->color);
    // The quarter turn about x lays the barrel's y axis along z, which is why its y size comes
    // from the machine's depth: 2.0 * 0.45 = 0.9 by default.
    Visual(world, machine, "Barrel", engine::Shape::Cylinder, {0, u.machine->size.y * 0.5f, 0.2f},
           {0.35f, u.machine->size.z * 0.45f, 0.35f}, {90, 0, 0}, {0.2f, 0.2f, 0.2f, 1.0f});
    SpecialBot_Machine m{ma, machine.transform(), box};
    // The unit's special type picks the slot. With any other type the machine is still built and
    // can hold a weapon, but none of the three slots is filled.
    if (u.special == SpecialBotType::CANNON) pm.specialBot_Cannon = m;
    if (u.special == SpecialBotType::CATAPULT) pm.specialBot_Catapult = m;
    if (u.special == SpecialBotType::BALLISTA) pm.specialBot_Ballista = m;
    machineGo = &machine;
  }
  // Has to come after the machine is built. A weapon marked `onMachine` in a template without a
  // machine goes to its bone instead.
  auto holder = [&](const RangedDef& d) -> GameObject& {
    return d.onMachine && machineGo ? *machineGo : sk.Bone(d.bone);
  };
  if (u.ranged) pm.weaponRanged = Ranged(world, holder(*u.ranged), pm, *u.ranged, "Ranged");
  if (u.ranged2) pm.weaponRanged2 = Ranged(world, holder(*u.ranged2), pm, *u.ranged2, "Ranged2");
  if (u.horse) {
    // Raised by half its height so that it stands on the unit's origin, and kept off the model so
    // that `scale` does not change it.
    GameObject& horse = Child(world, go, "Horse", {0, u.horse->size.y * 0.5f, 0});
    UnitLooks::PlaceShape(horse, engine::Shape::Box, {0, 0, 0}, u.horse->size, {0, 0, 0}, u.horse->color);
    // A smaller box at the upper front edge, tilted by 30 degrees. For the default horse it sits
    // 0.6 up and 1.21 forward and measures 0.4 by 0.72 by 0.66.
    UnitLooks::PlaceShape(horse, engine::Shape::Box, {0, u.horse->size.y * 0.5f, u.horse->size.z * 0.55f},
                          {u.horse->size.x * 0.5f, u.horse->size.y * 0.6f, u.horse->size.z * 0.3f},
                          {-30, 0, 0}, u.horse->color);
  }
  if (u.dragon) {
    GameObject& breath = Child(world, *sk.model, "Breath", u.dragon->breathPosition);
    breath.SetLayer(kWeaponLayer);
    auto& box = breath.AddComponent<engine::BoxCollider>();
    box.SetTrigger(true);
    box.SetSize(u.dragon->breathSize);
    // Shifted forward by half its depth, so the box starts at the breath's origin and extends
    // ahead of it: a depth of 0.6 gives a centre at z = 0.3.
    box.SetCenter({0, 0, u.dragon->breathSize.z * 0.5f});
    pm.specialBot_Dragon.weapon = breath.transform();
    pm.specialBot_Dragon.particle = breath.AddComponent<engine::ParticleSystem>();
    pm.specialBot_Dragon.fireAudio = breath.AddComponent<engine::AudioSource>();
    // Only this type makes the breath a melee weapon, and doing so replaces whatever `u.melee`
    // stored in `weaponMelee`. Other kinds with a dragon record still get the box, particles,
    // audio and flight.
    if (u.special == SpecialBotType::DRAGON) {
      auto& w = breath.AddComponent<WeaponMelee>();
      w.parent = pm.transform();
      w.penetration = 3;
      pm.weaponMelee = w;
    }
    auto& fly = go.AddComponent<FlyAnimation>();
    fly.animator = animator;
    fly.playerMovement = pm;
    fly.maxX = u.dragon->maxX;
    fly.maxY = u.dragon->maxY;
    fly.maxZ = u.dragon->maxZ;
    pm.flyAnimation = fly;
  }
  // Reads `weaponRanged`, so it must follow the ranged weapons; a mage without one gets no glow.
  // The particles go on the weapon object itself, not on its "Muzzle" child, so hiding the hand
  // item does not hide them.
  if (u.special == SpecialBotType::MAGE)
    if (engine::GameObject* muzzle = pm.weaponRanged ? &pm.weaponRanged->gameObject() : nullptr) {
      auto& glow = muzzle->AddComponent<engine::ParticleSystem>();
      // Stays off when the unit is activated; once started it loops until something stops it.
      glow.playOnAwake = false;
      glow.looping = true;
      pm.specialBot_Mage.chargeParticle = glow;
    }
  return go;
}

}  // namespace game
