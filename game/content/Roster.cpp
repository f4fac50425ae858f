/*
 * Loads the troop roster: a rig of named bones, then one template per troop kind, refusing data
 * that contradicts itself. The order matters, because parts and weapons name bones that must
 * already be in the rig, and controllers are looked up in the AnimationLibrary passed in. ReadUnit
 * reads the fields of a troop first and then checks them against each other, while LoadText checks
 * names and kinds across troops. One error string is shared throughout, and rig_ and units_ are
 * replaced only when it is still empty at the end. Find then looks up templates by kind.
 */
#include "game/content/Roster.h"

#include <array>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/animation/AnimationLibrary.h"
#include "game/armies/ArmyTypes.h"
#include "game/content/ContentNames.h"
#include "game/content/JsonFields.h"

namespace game {

namespace {

// An empty bone name is accepted and means that none was given. The rig must hold its bones before
// this is called.
void CheckBone(const JsonFields& f, const RigDef& rig, const std::string& bone) {
  if (!bone.empty() && !rig.HasBone(bone)) f.Fail("bone", "no bone \"" + bone + "\" in the rig");
}

// The tint is set before the reads, so it colors the part unless the part has its own "color".
PartDef ReadPart(const JsonFields& f, const RigDef& rig, const engine::Color& tint) {
  PartDef p;
  p.color = tint;
  f.String("bone", p.bone);
  ParseName(f, "shape", kShapeNames, p.shape);
  f.Vec3("position", p.position);
  f.Vec3("size", p.size);
  f.Vec3("rotation", p.rotation);
  f.Color("color", p.color);
  CheckBone(f, rig, p.bone);
  return p;
}

// Appends to `out` without clearing it, and a missing key adds nothing. Paths come out as
// ".parts[0]" after the parent's path.
void ReadParts(const JsonFields& f, const char* key, const RigDef& rig, const engine::Color& tint,
               std::vector<PartDef>& out) {
  if (!f.Has(key)) return;
  const nlohmann::json& list = f.json()[key];
  if (!list.is_array()) return f.Fail(key, "expected an array");
  for (size_t i = 0; i < list.size() && f.ok(); ++i)
    out.push_back(
        ReadPart(f.Element(list[i], std::string(".") + key + "[" + std::to_string(i) + "]"), rig, tint));
}

MeleeDef ReadMelee(const JsonFields& f, const RigDef& rig) {
  MeleeDef m;
  f.String("bone", m.bone);
  f.Vec3("size", m.size);
  f.Vec3("center", m.center);
  f.Color("color", m.color);
  f.Int("penetration", m.penetration);
  f.Bool("canBeBlocked", m.canBeBlocked);
  CheckBone(f, rig, m.bone);
  if (f.ok() && m.penetration < 1) f.Fail("penetration", "must be at least 1");
  return m;
}

// Only "type" is required. The limits at the end are tested on the final values, so they cover
// defaults as well as what the file gives.
RangedDef ReadRanged(const JsonFields& f, const RigDef& rig) {
  RangedDef r;
  f.Require("type");
  f.String("bone", r.bone);
  f.Bool("onMachine", r.onMachine);
  f.Vec3("position", r.position);
  f.Vec3("rotation", r.rotation);
  if (f.Has("item")) r.item = ReadPart(f.Child("item"), rig, {0.35f, 0.3f, 0.25f, 1.0f});
  ParseName(f, "type", kRangedTypeNames, r.type);
  f.Float("minDist", r.minDist);
  f.Float("maxDist", r.maxDist);
  f.Bool("shouldChangeSpeed", r.shouldChangeSpeed);
  f.Float("minSpeed", r.minSpeed);
  f.Float("maxSpeed", r.maxSpeed);
  f.Bool("shouldRotate", r.shouldRotate);
  f.Float("minRot", r.minRot);
  f.Float("maxRot", r.maxRot);
  f.Bool("fixRotationX", r.fixRotationX);
  // A weapon on a machine does not hang from the troop's rig, so its bone name is not looked up
  // there.
  if (!r.onMachine) CheckBone(f, rig, r.bone);
  if (f.ok() && !(r.minDist >= 0)) f.Fail("minDist", "must not be negative");
  // Equal distances pass: minDist 5 with maxDist 5 is accepted, with maxDist 4 it is refused.
  if (f.ok() && !(r.maxDist >= r.minDist)) f.Fail("maxDist", "must not be below minDist");
  // A projectile without speed never lands, and its pool would only grow.
  if (f.ok() && !(r.minSpeed > 0)) f.Fail("minSpeed", "must be positive");
  if (f.ok() && !(r.maxSpeed > 0)) f.Fail("maxSpeed", "must be positive");
  // Both ends are excluded, so 89 passes and 90 does not.
  if (f.ok() && !(r.minRot > -90 && r.minRot < 90)) f.Fail("minRot", "must lie between -90 and 90 degrees");
  if (f.ok() && !(r.maxRot > -90 && r.maxRot < 90)) f.Fail("maxRot", "must lie between -90 and 90 degrees");
  return r;
}

// Fills a template and then checks how its entries fit together. It returns a template even after
// a problem, so the caller must look at the shared error before keeping it. The rig must be
// complete and the animation controllers loaded by then.
UnitTemplate ReadUnit(const JsonFields& f, const RigDef& rig, const engine::AnimationLibrary& animations) {
  UnitTemplate u;
  f.Require("army");
  f.Require("price");
  f.Require("cap");
  f.String("name", u.name);
  std::string army;
  f.String("army", army);
  // Skipped when "army" was missing or not readable, so that the first message is not followed by
  // a lookup of an empty name.
  if (f.ok()) {
    if (auto a = ParseArmy(army))
      u.army = *a;
    else
      f.Fail("army", "no troop kind \"" + army + "\"");
  }
  f.String("icon", u.icon);
  // A troop without an icon of its own uses its name as the icon.
  if (u.icon.empty()) u.icon = u.name;
  f.String("role", u.role);
  f.Int("price", u.price);
  f.Int("cap", u.cap);
  if (f.ok() && u.price <= 0) f.Fail("price", "must be positive");
  if (f.ok() && u.cap <= 0) f.Fail("cap", "must be positive");

  const JsonFields s = f.Child("stats");
  s.Float("health", u.health);
  s.Float("damage", u.damage);
  s.Float("runSpeed", u.runSpeed);
  s.Float("walkSpeed", u.walkSpeed);
  s.Float("hitDistance", u.hitDistance);
  s.Float("walkDistance", u.walkDistance);
  s.Float("walkBackDistance", u.walkBackDistance);
  s.Bool("canBlock", u.canBlock);
  s.Bool("isBoss", u.isBoss);
  // Testing `f` and failing through `s` works because both share the error; `s` only gives the
  // longer path, with "stats" in it.
  if (f.ok() && u.health <= 0) s.Fail("health", "must be positive");
  ParseName(f, "special", kSpecialNames, u.special);
  ParseName(f, "sound", kSoundNames, u.sound);

  const JsonFields b = f.Child("body");
  b.Float("radius", u.radius);
  b.Float("height", u.height);
  if (f.ok() && u.radius <= 0) b.Fail("radius", "must be positive");
  // A radius of 0.5 needs a height of at least 1.
  if (f.ok() && u.height < 2 * u.radius) b.Fail("height", "must be at least twice the radius");
  f.Float("scale", u.scale);
  f.Vec3("modelOffset", u.modelOffset);
  f.String("controller", u.controller);
  // The lookup also runs for the default controller, so the library must know that one if a troop
  // leaves the field out.
  if (f.ok() && !animations.controller(u.controller))
    f.Fail("controller", "no animation controller \"" + u.controller + "\"");
  f.Bool("baseBody", u.baseBody);
  // Must be read before the parts, which take the tint as their default color.
  f.Color("tint", u.tint);
  ReadParts(f, "parts", rig, u.tint, u.parts);

  // The optional entries stay unset when their key is missing. The checks further down rely on
  // that to tell which equipment a troop has.
  if (f.Has("melee")) u.melee = ReadMelee(f.Child("melee"), rig);
  if (f.Has("melee2")) u.melee2 = ReadMelee(f.Child("melee2"), rig);
  if (f.Has("ranged")) u.ranged = ReadRanged(f.Child("ranged"), rig);
  if (f.Has("ranged2")) u.ranged2 = ReadRanged(f.Child("ranged2"), rig);
  if (f.Has("shield")) {
    const JsonFields c = f.Child("shield");
    ShieldDef d;
    c.String("bone", d.bone);
    c.Vec3("position", d.position);
    c.Vec3("size", d.size);
    c.Color("color", d.color);
    c.Int("maxArrows", d.maxArrows);
    CheckBone(c, rig, d.bone);
    u.shield = d;
  }
  if (f.Has("bomb")) {
    const JsonFields c = f.Child("bomb");
    BombDef d;
    c.Vec3("position", d.position);
    c.Float("radius", d.radius);
    c.Float("triggerRadius", d.triggerRadius);
    u.bomb = d;
  }
  if (f.Has("machine")) {
    const JsonFields c = f.Child("machine");
    MachineDef d;
    c.Vec3("position", d.position);
    c.Vec3("size", d.size);
    c.Color("color", d.color);
    c.String("controller", d.controller);
    // The machine has its own controller, apart from the troop's, and it must exist in the same
    // library.
    if (f.ok() && !animations.controller(d.controller))
      c.Fail("controller", "no animation controller \"" + d.controller + "\"");
    u.machine = d;
  }
  if (f.Has("horse")) {
    const JsonFields c = f.Child("horse");
    HorseDef d;
    c.Vec3("size", d.size);
    c.Color("color", d.color);
    u.horse = d;
  }
  if (f.Has("dragon")) {
    const JsonFields c = f.Child("dragon");
    DragonDef d;
    c.Vec3("breathPosition", d.breathPosition);
    c.Vec3("breathSize", d.breathSize);
    c.Float("maxX", d.maxX);
    c.Float("maxY", d.maxY);
    c.Float("maxZ", d.maxZ);
    u.dragon = d;
  }

  // Has to wait until both entries are read. The weapon's position depends on a machine that may
  // not be there.
  if (f.ok() && u.ranged && u.ranged->onMachine && !u.machine)
    f.Child("ranged").Fail("onMachine", "this troop has no \"machine\" entry");
  if (f.ok() && u.ranged2 && u.special != SpecialBotType::MAGE)
    f.Fail("ranged2", "only a mage fires a second ranged weapon");
  // Other types with a second weapon were refused just above, so only a mage can get here with
  // one.
  if (f.ok() && u.ranged2 && u.ranged2->onMachine)
    f.Child("ranged2").Fail("onMachine", "a mage has no machine");

  // The parts a special type relies on.
  auto need = [&](bool has, const char* part) {
    // Reports under "special", as it is the chosen type that makes the entry necessary. After a
    // first missing entry, later calls do nothing.
    if (f.ok() && !has) f.Fail("special", std::string("this type needs a \"") + part + "\" entry");
  };
  switch (u.special) {
    case SpecialBotType::CANNON:
    case SpecialBotType::CATAPULT:
    case SpecialBotType::BALLISTA:
      need(u.machine.has_value(), "machine");
      need(u.ranged.has_value(), "ranged");
      break;
    case SpecialBotType::SHIELD:
      need(u.shield.has_value(), "shield");
      break;
    // Needs a weapon and, by falling through, the horse that a plain HORSE needs.
    case SpecialBotType::RANGED_HORSEMAN:
      need(u.ranged.has_value(), "ranged");
      [[fallthrough]];
    case SpecialBotType::HORSE:
      need(u.horse.has_value(), "horse");
      break;
    case SpecialBotType::DRAGON:
      need(u.dragon.has_value(), "dragon");
      break;
    case SpecialBotType::DRAGON_PROJECTILE:
      need(u.dragon.has_value(), "dragon");
      need(u.ranged.has_value(), "ranged");
      break;
    case SpecialBotType::MAGE:
      need(u.ranged.has_value(), "ranged");
      break;
    default:
      break;
  }
  // DRAGON is exempt, since its "dragon" entry with the breath was required above. A second weapon
  // alone does not count: melee2 without melee, ranged or bomb is refused.
  if (f.ok() && !u.melee && !u.ranged && !u.bomb && u.special != SpecialBotType::DRAGON)
    f.Fail(nullptr, "a troop needs a weapon (melee, ranged or bomb)");
  // The flag and the kind must agree in both directions, so a legendary kind without "isBoss"
  // fails just like an ordinary kind with it.
  if (f.ok() && u.isBoss != IsBossKind(u.army))
    s.Fail("isBoss", IsBossKind(u.army) ? "a legendary kind is a boss" : "only legendary kinds are bosses");
  return u;
}

}  // namespace

ContentResult Roster::LoadFile(const std::string& path, const engine::AnimationLibrary& animations) {
  std::ifstream in(path);
  if (!in) return ContentResult::Fail(path + ": cannot open the file");
  std::stringstream ss;
  ss << in.rdbuf();
  const size_t slash = path.find_last_of('/');
  return LoadText(ss.str(), slash == std::string::npos ? path : path.substr(slash + 1), animations);
}

// Works in a fixed order: bones, rig parts, troops, then the check that no kind lacks a template.
ContentResult Roster::LoadText(std::string_view text, const std::string& source,
                               const engine::AnimationLibrary& animations) {
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) return ContentResult::Fail(source + ": not valid JSON");
  std::string error;
  const JsonFields top(doc, source + ":", &error);
  if (!error.empty()) return ContentResult::Fail(error);

  RigDef rig;
  const JsonFields r = top.Child("rig");
  if (r.ok() && r.Has("bones") && r.json()["bones"].is_array()) {
    const auto& bones = r.json()["bones"];
    for (size_t i = 0; i < bones.size() && r.ok(); ++i) {
      const JsonFields b = r.Element(bones[i], ".bones[" + std::to_string(i) + "]");
      BoneDef d;
      b.Require("name");
      b.String("name", d.name);
      b.String("parent", d.parent);
      b.Vec3("position", d.position);
      // The bone is not in the rig yet, so its parent must stand earlier in the array. This rules
      // out a bone being its own parent as well as loops, and puts parents before children.
      if (b.ok() && !d.parent.empty() && !rig.HasBone(d.parent))
        b.Fail("parent", "no earlier bone \"" + d.parent + "\"");
      if (b.ok() && rig.HasBone(d.name)) b.Fail("name", "bone \"" + d.name + "\" appears twice");
      rig.bones.push_back(d);
    }
  } else {
    // Reached for a missing rig or missing "bones" as well as for a value of the wrong type.
    r.Fail("bones", "expected an array");
  }
  // Runs after the bone loop because the parts' bone names are checked against the finished rig.
  ReadParts(r, "parts", rig, {0.8f, 0.8f, 0.8f, 1.0f}, rig.parts);

  std::vector<UnitTemplate> units;
  if (error.empty()) {
    // A missing "units" becomes null and fails the array test. The conditional yields a temporary
    // that this reference keeps alive for the block, which the JsonFields made from its elements
    // depend on.
    const nlohmann::json& list = doc.contains("units") ? doc["units"] : nlohmann::json();
    if (!list.is_array()) return ContentResult::Fail(source + ": units: expected an array");
    std::set<std::string> names;
    std::set<int> kinds;
    for (size_t i = 0; i < list.size() && error.empty(); ++i) {
      // Messages name the troop when they can, as in units["Knight"], and fall back to the
      // position, as in units[3].
      std::string label = std::to_string(i);
      if (list[i].is_object() && list[i].contains("name") && list[i]["name"].is_string())
        label = "\"" + list[i]["name"].get<std::string>() + "\"";
      const JsonFields u = top.Element(list[i], " units[" + label + "]");
      u.Require("name");
      UnitTemplate t = ReadUnit(u, rig, animations);
      // Leaves before the duplicate checks, so a half-read troop enters neither the sets nor the
      // list.
      if (!error.empty()) break;
      // The inserts both test and record: `second` is false when the value was there already.
      // Kinds must be unique because Find returns the first match.
      if (t.name.empty())
        u.Fail("name", "must not be empty");
      else if (!names.insert(t.name).second)
        u.Fail("name", "another troop already has this name");
      else if (!kinds.insert(static_cast<int>(t.army)).second)
        u.Fail("army", std::string("a second template for ") + ArmyName(t.army));
      units.push_back(std::move(t));
    }
    // `kinds` now holds the kinds that were read. The message is put together by hand, as no JSON
    // field stands for a missing troop.
    if (error.empty())
      for (Army a : AllKinds())
        if (!kinds.count(static_cast<int>(a))) {
          error = source + ": units: no template for " + ArmyName(a);
          break;
        }
  }
  if (!error.empty()) return ContentResult::Fail(error);
  // Replacing the vector ends the life of the old templates, so pointers that Find gave out before
  // a successful reload must not be used after it.
  rig_ = std::move(rig);
  units_ = std::move(units);
  return {};
}

// A linear search that returns a pointer into units_, owned by the roster. It gives nullptr until
// a load has succeeded; after that, the kinds in AllKinds() are found.
const UnitTemplate* Roster::Find(Army kind) const {
  for (const UnitTemplate& u : units_)
    if (u.army == kind) return &u;
  return nullptr;
}

}  // namespace game
