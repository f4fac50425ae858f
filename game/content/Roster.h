#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "game/content/ContentResult.h"
#include "game/content/UnitTemplate.h"

namespace engine {
class AnimationLibrary;
}

namespace game {

// The 33 troop templates and their shared rig, loaded from one JSON file:
//   {"rig": {"bones": [...], "parts": [...]}, "units": [{"name": "Knight", "army": "Knight", ...}, ...]}
// A load checks every field, that each of the 33 kinds appears exactly once under a distinct name,
// that bones exist and that controllers are in `animations`.
class Roster {
 public:
  ContentResult LoadFile(const std::string& path, const engine::AnimationLibrary& animations);
  ContentResult LoadText(std::string_view text, const std::string& source,
                         const engine::AnimationLibrary& animations);

  const UnitTemplate* Find(Army kind) const;
  const std::vector<UnitTemplate>& units() const { return units_; }
  const RigDef& rig() const { return rig_; }

 private:
  RigDef rig_;
  std::vector<UnitTemplate> units_;
};

}  // namespace game
