#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "game/armies/ArmyTypes.h"
#include "game/armies/EnemyArmySetUp.h"
#include "game/armies/LevelDesignValues.h"
#include "game/content/ContentResult.h"

namespace game {

// One ground patch of placement slots: a 10 x 10 plane scaled to `size`, centred at `center`.
struct QuadDef {
  bool isPlayer = true;
  QuadID quad = QuadID::BackTop;
  engine::Vec3 center{0.0f};
  engine::Vec2 size{16.0f, 16.0f};
};

// The level manager's authored settings (data/levels/settings.json).
struct LevelSettings {
  int sides = 5;
  float offsetQuad = 1.5f;
  float offsetButtons = 4.0f;
  int troopsNumber = 10;
  int bossesNumber = 1;
  int userAvailableGold = 3000;
  int enemyAvailableGold = 3000;
  LevelDesign customDesign = LevelDesign::Ruins;
  LevelDesign multiplayerDesign = LevelDesign::Ruins;
  LevelDesign CreateDesign = LevelDesign::Ruins;
  engine::Vec2 minBounds{-50.0f, -30.0f}, maxBounds{50.0f, 30.0f};  // x is world x, y is world z
  std::vector<QuadDef> quads;                                       // four a side, one per QuadID
  std::vector<LevelDesignValues> designs;                           // at array positions 0..4
  std::vector<Army> profileTroops;
  float armyPecernt = 0.5f;
  float xBalance = 20.0f;
  std::vector<Army> balancePlayer, balanceEnemy;

  ContentResult LoadFile(const std::string& path);
  ContentResult LoadText(std::string_view text, const std::string& source);
};

// One campaign level as authored: budget, design, boss flag, its enemy army, and a reference player
// army that wins it within its budget.
struct LevelRecord {
  int availableGold = 0;
  int availableArmy = 0;
  LevelDesign design = LevelDesign::Ruins;
  bool isBossLevel = false;
  int bossReward = 0;
  std::vector<EnemyArmySetUp> enemy;
  std::vector<EnemyArmySetUp> reference;
};

// The campaign (data/levels/campaign.json): {"levels": [{"gold", "troops", "design", "boss",
// "bossReward", "enemy": [...], "reference": [...]}, ...]}.
struct Campaign {
  std::vector<LevelRecord> levels;

  ContentResult LoadFile(const std::string& path, int sides);
  ContentResult LoadText(std::string_view text, const std::string& source, int sides);
};

// "file.json" of "dir/file.json", for messages.
std::string FileName(const std::string& path);
// The whole file, or an error naming it.
ContentResult ReadText(const std::string& path, std::string& out);

}  // namespace game
