#pragma once
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/battle/BattleTypes.h"

namespace game {

// The catalogue record of one troop kind: its template unit, icon, price and cap, and the counter the
// setup screen shows. The counter's text and fill are kept here as values; the setup screen's toggle,
// texts and fill image mirror them once the screens exist.
class ArmyInspector {
 public:
  // Writes the price into the price text, 0 into the counter text, an empty fill.
  void InitValues();
  // counterPlayer += tempValue; the fill is counterPlayer / counterMax clamped to 0..1 when setPercent,
  // else 0; a full fill reads "Max".
  void SetCounterValues(int tempValue, bool setPercent);
  void ResetCounterValues();
  bool CanAddMoreTroops() const { return counterPlayer < counterMax; }

  engine::Ref<engine::GameObject> GO;  // the template unit; never placed itself
  std::string SP;                      // icon name
  Army army = Army::None;
  int price = 0;
  int counterMax = 0;
  int counterPlayer = 0;

  // What the setup screen's controls show.
  std::string price_Txt;
  std::string counter_Txt;
  float percent_Img = 0;  // fill amount 0..1
};

}  // namespace game
