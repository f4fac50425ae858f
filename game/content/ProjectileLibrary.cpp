/*
 * Builds the definition of projectiles, effect banks, unit effects and voices from one JSON text.
 * LoadText reads the sections in turn into a local RangedSceneDef, with small helpers checking
 * ranges after the values are read. The readers share one error string, so a problem in a nested
 * object also stops the loops that test the top one. def_ changes only when the whole text has
 * passed, and until a first successful load def() gives the built-in defaults.
 */
#include "game/content/ProjectileLibrary.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "game/content/ContentNames.h"
#include "game/content/JsonFields.h"

namespace game {

namespace {

constexpr std::array<const char*, 4> kFlightNames = {"Arc", "Straight", "Heavy", "Burst"};
// The position of a name is the index of its bank in RangedSceneDef::banks, so reordering this
// list moves the effects to other banks.
constexpr std::array<const char*, 4> kBankNames = {"PistolFlash", "CannonBlast", "GiantDust", "RifleFlash"};

// Skipped after an earlier problem, when `v` may not have been read. The negated comparison
// refuses NaN as well as zero and below.
void Positive(const JsonFields& f, const char* key, float v) {
  if (f.ok() && !(v > 0)) f.Fail(key, "must be positive");
}
void NotNegative(const JsonFields& f, const char* key, float v) {
  if (f.ok() && !(v >= 0)) f.Fail(key, "must not be negative");
}

ShapeDef ReadShape(const JsonFields& f) {
  ShapeDef s;
  ParseName(f, "shape", kShapeNames, s.shape);
  f.Vec3("position", s.position);
  f.Vec3("size", s.size);
  f.Vec3("rotation", s.rotation);
  f.Color("color", s.color);
  return s;
}

// Only "flight" is required; the rest falls back to the struct's defaults. The range checks run
// after the reads and so cover a default too. A half-filled result can come back after a problem,
// and LoadText then drops it.
ProjectileDef ReadProjectile(const JsonFields& f) {
  ProjectileDef p;
  f.Require("flight");
  ParseName(f, "flight", kFlightNames, p.flight);
  f.Int("startNumber", p.startNumber);
  f.Float("colliderRadius", p.colliderRadius);
  f.Float("rotateSpeed", p.rotateSpeed);
  f.Bool("canBeBlocked", p.canBeBlocked);
  f.Bool("canAlwaysBeBlocked", p.canAlwaysBeBlocked);
  f.Bool("canPutOnShield", p.canPutOnShield);
  f.Bool("isSingleTarget", p.isSingleTarget);
  f.Float("delayStop", p.delayStop);
  f.Float("radius", p.radius);
  ParseName(f, "explosionAudioType", kSoundNames, p.explosionAudioType);
  f.Bool("impact", p.impact);
  f.Float("impactDuration", p.impactDuration);
  // Set only when present, so a projectile without "look" keeps the default one.
  if (f.Has("look")) p.look = ReadShape(f.Child("look"));
  if (f.ok() && p.startNumber < 0) f.Fail("startNumber", "must not be negative");
  Positive(f, "colliderRadius", p.colliderRadius);
  NotNegative(f, "rotateSpeed", p.rotateSpeed);
  NotNegative(f, "delayStop", p.delayStop);
  Positive(f, "impactDuration", p.impactDuration);
  // The radius is checked for burst flight alone; the other flights accept zero or a negative
  // value here.
  if (p.flight == ProjectileFlight::Burst) Positive(f, "radius", p.radius);
  return p;
}

}  // namespace

// A file that cannot be opened is reported with its full path, while later messages carry just the
// file name.
ContentResult ProjectileLibrary::LoadFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return ContentResult::Fail(path + ": cannot open the file");
  std::stringstream ss;
  ss << in.rdbuf();
  const size_t slash = path.find_last_of('/');
  return LoadText(ss.str(), slash == std::string::npos ? path : path.substr(slash + 1));
}

ContentResult ProjectileLibrary::LoadText(std::string_view text, const std::string& source) {
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) return ContentResult::Fail(source + ": not valid JSON");
  std::string error;
  const JsonFields top(doc, source + ":", &error);
  RangedSceneDef def;

  const JsonFields list = top.Child("projectiles");
  // The index in kRangedTypeNames is also the index in def.projectiles, and a missing family ends
  // the loop with an error.
  for (size_t i = 0; i < kRangedTypeNames.size() && top.ok(); ++i) {
    const char* family = kRangedTypeNames[i];
    list.Require(family);
    if (top.ok()) def.projectiles[i] = ReadProjectile(list.Child(family));
  }
  // The loop above finds missing families, this one finds extra keys. A file with the full set
  // plus a misspelt "BOWW" would otherwise load with that entry ignored.
  if (top.ok())
    for (const auto& [key, value] : list.json().items()) {
      bool known = false;
      for (const char* family : kRangedTypeNames) known = known || key == family;
      if (!known) list.Fail(key.c_str(), "no ranged weapon family of this name");
    }

  // An effect's look: every field optional, so an effect may say only what differs.
  auto readLook = [](const JsonFields& f, ParticleLook& look) {
    f.Color("color", look.color);
    // Goes through a local Color and is assigned only when the key is there, so leaving it out
    // differs from giving a color.
    if (f.Has("color2")) {
      engine::Color c;
      f.Color("color2", c);
      look.color2 = c;
    }
    f.Float("size", look.size);
    f.Float("speed", look.speed);
    f.Int("burst", look.burst);
    f.Float("rate", look.rate);
    f.Float("gravity", look.gravity);
    f.Float("spread", look.spread);
    if (f.ok() && look.size <= 0) f.Fail("size", "must be greater than 0");
    // One test covers two fields; if both are negative, "speed" is the one named.
    if (f.ok() && (look.speed < 0 || look.rate < 0))
      f.Fail(look.speed < 0 ? "speed" : "rate", "must not be negative");
    if (f.ok() && look.burst < 0) f.Fail("burst", "must not be negative");
    if (f.ok() && (look.spread < 0 || look.spread > 180)) f.Fail("spread", "expected 0 to 180 degrees");
  };

  const JsonFields effects = top.Child("effects");
  // The four banks must be present, but their fields may be left out. The look is read over the
  // one the bank already has.
  for (size_t i = 0; i < kBankNames.size() && top.ok(); ++i) {
    effects.Require(kBankNames[i]);
    const JsonFields b = effects.Child(kBankNames[i]);
    EffectBankDef& bank = def.banks[i];
    b.Int("count", bank.count);
    b.Float("duration", bank.duration);
    b.Float("lifetime", bank.lifetime);
    if (b.ok() && bank.count < 1) b.Fail("count", "must be at least 1");
    Positive(b, "duration", bank.duration);
    Positive(b, "lifetime", bank.lifetime);
    if (b.ok() && b.Has("look")) readLook(b.Child("look"), bank.look);
  }
  if (top.ok() && top.Has("unitEffects")) {
    const JsonFields u = top.Child("unitEffects");
    // The pointers lead into the local def, so readLook edits it in place. The section and its
    // three entries are optional.
    const std::pair<const char*, ParticleLook*> unitLooks[] = {{"explosion", &def.unitEffects.explosion},
                                                               {"dragonFire", &def.unitEffects.dragonFire},
                                                               {"mageCharge", &def.unitEffects.mageCharge}};
    for (const auto& [name, look] : unitLooks)
      if (u.ok() && u.Has(name)) readLook(u.Child(name), *look);
  }

  // Without a "voices" object the defaults stay, and the checks below run on them.
  const JsonFields voices = top.Child("voices");
  voices.Int("perKind", def.voicesPerKind);
  voices.String("clip", def.voiceClip);
  voices.Float("length", def.voiceLength);
  if (voices.ok() && def.voicesPerKind < 1) voices.Fail("perKind", "must be at least 1");
  Positive(voices, "length", def.voiceLength);

  // def_ is replaced only past this point, so a failed load keeps the previous definition.
  if (!error.empty()) return ContentResult::Fail(error);
  def_ = def;
  return {};
}

}  // namespace game
