#pragma once
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/armies/ArmyTypes.h"

namespace game {

// One placement slot of the setup screen. Occupied exactly when its picture object is shown; every
// count, check and spawn tests that, never armyValue.
struct ButtonArmyValues {
  bool IsOccupied() const {
    const engine::GameObject* go = armyImage.get();
    return go && go->activeSelf();
  }

  engine::Ref<engine::GameObject> button;
  engine::Ref<engine::GameObject> armyImage;  // the troop picture on the cell
  Army armyValue = Army::None;
  int returnMoney = 0;
  QuadID quadID = QuadID::BackTop;
  int column = 0;
  int row = 0;
};

}  // namespace game
