#pragma once
#include "engine/core/Ref.h"
#include "game/armies/ArmyTypes.h"
#include "game/armies/LevelSetUp.h"

namespace game {

// One campaign level. Its index in Level_Manager::LevelsValues is the level index; players see index + 1.
class LevelValues {
 public:
  // percentBonusGold x availableGold in single precision, truncated, at least 50.
  int BonusGold() const;
  // percentBonusArmy x availableArmy in single precision, truncated, at least 3.
  int BonusArmy() const;
  int GoldWithBonus() const { return availableGold + BonusGold(); }
  int ArmyWithBonus() const { return availableArmy + BonusArmy(); }

  engine::Ref<LevelSetUp> levelSetUp;
  int availableGold = 0;
  int availableArmy = 0;
  LevelDesign design = LevelDesign::Ruins;
  bool isBossLevel = false;
  int bossReward = 0;
  float percentBonusGold = 0.15f;
  float percentBonusArmy = 0.2f;

  static constexpr int kMinBonusGold = 50;
  static constexpr int kMinBonusArmy = 3;
};

}  // namespace game
