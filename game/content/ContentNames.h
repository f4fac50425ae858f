#pragma once
// The authored names of the enumerations that content files spell out, and reading one of them.
#include <array>
#include <string>

#include "game/content/JsonFields.h"

namespace game {

inline constexpr std::array<const char*, 6> kShapeNames = {"Box",     "Sphere", "Cylinder",
                                                           "Capsule", "Cone",   "Plane"};
inline constexpr std::array<const char*, 11> kSpecialNames = {
    "NOTHING", "CANNON", "SHIELD",           "GIANT", "HORSE", "CATAPULT", "BALLISTA", "RANGED_HORSEMAN",
    "DRAGON",  "MAGE",   "DRAGON_PROJECTILE"};
inline constexpr std::array<const char*, 12> kSoundNames = {"NONE",     "ARROW",  "PISTOL", "MUSKET",
                                                            "CANNON",   "BATTLE", "GIANT",  "CATAPULT",
                                                            "BALLISTA", "DRAGON", "MAGE",   "M16"};
inline constexpr std::array<const char*, 13> kRangedTypeNames = {
    "BOW",   "CROSSBOW", "PISTOL",     "CANNON", "CATAPULT", "BALLISTA", "RANGED_HORSEMAN",
    "MAGE1", "NINJA",    "ICE_DRAGON", "M16",    "AXE",      "GRENADE"};

// Reads `key` as one of `names` into `out` (by position); a missing key keeps `out`.
template <class E, size_t N>
bool ParseName(const JsonFields& f, const char* key, const std::array<const char*, N>& names, E& out) {
  if (!f.Has(key)) return true;
  std::string s;
  f.String(key, s);
  if (!f.ok()) return false;
  for (size_t i = 0; i < N; ++i)
    if (s == names[i]) {
      out = static_cast<E>(i);
      return true;
    }
  f.Fail(key, "unknown value \"" + s + "\"");
  return false;
}

}  // namespace game
