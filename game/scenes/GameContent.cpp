/*
 * Loads a battle's authored data in order of need, stopping at the first failure: the roster is
 * read against the animations, and the campaign against the settings' sides.
 */
#include "game/scenes/GameContent.h"

namespace game {

ContentResult GameContent::Load(const std::string& dataDir) {
  if (auto r = animations.LoadDirectory(dataDir + "/animation"); !r) return ContentResult::Fail(r.error);
  if (auto r = roster.LoadFile(dataDir + "/troops/roster.json", animations); !r) return r;
  if (auto r = projectiles.LoadFile(dataDir + "/troops/projectiles.json"); !r) return r;
  if (auto r = settings.LoadFile(dataDir + "/levels/settings.json"); !r) return r;
  return campaign.LoadFile(dataDir + "/levels/campaign.json", settings.sides);
}

}  // namespace game
