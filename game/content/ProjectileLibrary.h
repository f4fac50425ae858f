#pragma once
#include <string>
#include <string_view>

#include "game/battle/RangedSceneDef.h"
#include "game/content/ContentResult.h"

namespace game {

// The battle scene's projectile templates, effect banks and voices, loaded from one JSON file:
//   {"projectiles": {"BOW": {"flight": "Arc", ...}, ... all thirteen families},
//    "effects": {"PistolFlash": {...}, "CannonBlast": {...}, "GiantDust": {...}, "RifleFlash": {...}},
//    "voices": {"perKind": 4, "clip": "battle", "length": 0.5}}
class ProjectileLibrary {
 public:
  ContentResult LoadFile(const std::string& path);
  ContentResult LoadText(std::string_view text, const std::string& source);

  const RangedSceneDef& def() const { return def_; }

 private:
  RangedSceneDef def_;
};

}  // namespace game
