#pragma once
// Plain definition records of a troop kind, as authored in data/troops. UnitBuilder turns one into an
// inactive template unit that the level manager's pools clone.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "engine/render/Shape.h"
#include "game/battle/BattleTypes.h"

namespace game {

struct BoneDef {
  std::string name, parent;  // parent empty: under the model root
  engine::Vec3 position{0.0f};
};

// One simple shape on a bone; `size` is the shape's scale.
struct PartDef {
  std::string bone;  // empty: the model root
  engine::Shape shape = engine::Shape::Box;
  engine::Vec3 position{0.0f}, size{1.0f}, rotation{0.0f};
  engine::Color color{0.8f, 0.8f, 0.8f, 1.0f};
};

// A trigger box on a bone that deals the unit's damage while armed; drawn as a box of the same size.
struct MeleeDef {
  std::string bone = "Hand_R";
  engine::Vec3 size{0.12f, 1.2f, 0.12f}, center{0.0f, -0.6f, 0.0f};
  engine::Color color{0.75f, 0.75f, 0.8f, 1.0f};
  int penetration = 1;
  bool canBeBlocked = true;
};

// A muzzle or throwing hand, and the launch values of its weapon. On a crew it sits on the machine,
// which turns to the target and fires along its own heading.
struct RangedDef {
  std::string bone = "Hand_R";
  bool onMachine = false;  // on the machine part instead of a bone
  engine::Vec3 position{0.0f};
  engine::Vec3 rotation{0.0f};  // of the muzzle; a flying dragon shoots along it
  std::optional<PartDef> item;  // the thing in the hand, hidden while thrown
  RangedWeaponType type = RangedWeaponType::BOW;
  float minDist = 20, maxDist = 30;
  bool shouldChangeSpeed = true;
  float minSpeed = 20, maxSpeed = 40;
  bool shouldRotate = false;
  float minRot = -10, maxRot = -25;
  bool fixRotationX = true;
};

struct ShieldDef {
  std::string bone = "LowerArm_L";
  engine::Vec3 position{0.0f}, size{0.8f, 1.1f, 0.1f};
  engine::Color color{0.55f, 0.4f, 0.25f, 1.0f};
  int maxArrows = 5;
};

struct BombDef {
  engine::Vec3 position{0.0f, 1.0f, 0.6f};
  float radius = 3.0f;         // blast radius
  float triggerRadius = 0.6f;  // the lit fuse starts on an enemy's touch within this
};

// The crewed machine of a cannon, catapult or ballista crew: a box in front of the crew that turns to
// the target and has an animator of its own.
struct MachineDef {
  engine::Vec3 position{0.0f, 0.6f, 1.6f}, size{1.0f, 1.0f, 2.0f};
  engine::Color color{0.35f, 0.25f, 0.15f, 1.0f};
  std::string controller = "Machine";
};

struct HorseDef {
  engine::Vec3 size{0.8f, 1.2f, 2.2f};
  engine::Color color{0.45f, 0.3f, 0.2f, 1.0f};
};

struct DragonDef {
  engine::Vec3 breathPosition{0.0f, 1.5f, 1.5f}, breathSize{1.5f, 1.5f, 0.6f};
  float maxX = 40, maxY = 5, maxZ = 15;
};

struct UnitTemplate {
  std::string name;  // the object name; pooled clones are "<name> <index>"
  Army army = Army::None;
  std::string icon;
  std::string role;  // one line for the roster table
  int price = 0;
  int cap = 0;  // ArmyInspector.counterMax

  // Behaviour (PlayerMovement template fields).
  float health = 100, damage = 10;
  float runSpeed = 0.1f, walkSpeed = 0.04f;  // per physics step
  float hitDistance = 2.2f, walkDistance = 8, walkBackDistance = 1;
  bool canBlock = false, isBoss = false;
  SpecialBotType special = SpecialBotType::NOTHING;
  PlayAudioType sound = PlayAudioType::BATTLE;

  // Body and look.
  float radius = 0.5f, height = 2.0f;  // the body capsule
  float scale = 1.0f;                  // the rig and its parts
  engine::Vec3 modelOffset{0.0f};      // riders sit higher
  std::string controller = "Soldier";
  bool baseBody = true;  // the rig's own parts (torso, head, limbs)
  engine::Color tint{0.8f, 0.8f, 0.8f, 1.0f};
  std::vector<PartDef> parts;

  std::optional<MeleeDef> melee, melee2;
  std::optional<RangedDef> ranged, ranged2;
  std::optional<ShieldDef> shield;
  std::optional<BombDef> bomb;
  std::optional<MachineDef> machine;
  std::optional<HorseDef> horse;
  std::optional<DragonDef> dragon;
};

// The skeleton every troop shares, and the parts drawn on it unless a kind says otherwise.
struct RigDef {
  std::vector<BoneDef> bones;
  std::vector<PartDef> parts;  // coloured with the kind's tint
  bool HasBone(const std::string& name) const {
    for (const BoneDef& b : bones)
      if (b.name == name) return true;
    return false;
  }
};

}  // namespace game
