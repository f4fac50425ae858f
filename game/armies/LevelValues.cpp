/*
 * Works out a level's bonuses as a truncated share with a floor: 200 gold at 0.15 gives 30, which
 * is raised to 50.
 */
#include "game/armies/LevelValues.h"

#include <algorithm>

namespace game {

int LevelValues::BonusGold() const {
  const float product = percentBonusGold * static_cast<float>(availableGold);
  return std::max(static_cast<int>(product), kMinBonusGold);
}

int LevelValues::BonusArmy() const {
  const float product = percentBonusArmy * static_cast<float>(availableArmy);
  return std::max(static_cast<int>(product), kMinBonusArmy);
}

}  // namespace game
