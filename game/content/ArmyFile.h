#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "game/armies/ArmyTypes.h"
#include "game/armies/EnemyArmySetUp.h"
#include "game/content/ContentResult.h"

namespace game {

class Roster;
struct LevelRecord;

// A battle's armies as a file: {"design": "Ruins", "player": [{"kind": "Knight", "quad": "BackTop",
// "column": 0, "row": 0}, ...], "enemy": [...]}; kinds and quads by name or number. Balance files list
// kinds only: {"player": ["Knight", ...], "enemy": [...]}.
struct ArmyFile {
  LevelDesign design = LevelDesign::Ruins;
  std::vector<EnemyArmySetUp> player, enemy;
  std::vector<Army> balancePlayer, balanceEnemy;

  ContentResult LoadFile(const std::string& path, int sides);
  ContentResult LoadText(std::string_view text, const std::string& source, int sides);
  ContentResult LoadBalanceText(std::string_view text, const std::string& source);
  ContentResult LoadBalanceFile(const std::string& path);
};

// The campaign's rules for a player army on a level (without the rewarded-video bonus): its gold, its
// troop count, each kind's cap and one of each legendary kind. The message names the rule broken.
ContentResult CheckLevelArmy(const std::vector<EnemyArmySetUp>& army, const LevelRecord& level,
                             int levelNumber, const Roster& roster);

}  // namespace game
