#pragma once
#include "game/armies/ArmyTypes.h"

namespace game {

// One enemy placement: a kind on a slot of a quad of the red half.
struct EnemyArmySetUp {
  Army armyValue = Army::None;
  QuadID quadID = QuadID::BackTop;
  int column = 0;
  int row = 0;

  bool operator==(const EnemyArmySetUp&) const = default;
};

}  // namespace game
