#include "game/armies/ArmyInspector.h"

#include <algorithm>

namespace game {

void ArmyInspector::InitValues() {
  price_Txt = std::to_string(price);
  counter_Txt = std::to_string(0);  // not a literal: GCC 12 -O3 misreads that copy (-Wrestrict)
  percent_Img = 0;
}

void ArmyInspector::SetCounterValues(int tempValue, bool setPercent) {
  counterPlayer += tempValue;
  counter_Txt = std::to_string(counterPlayer);
  const float fill = setPercent ? static_cast<float>(counterPlayer) / static_cast<float>(counterMax) : 0.0f;
  // A zero cap gives an infinite or undefined quotient; the image's clamp reads it as full (or empty).
  percent_Img = fill != fill ? 0.0f : std::clamp(fill, 0.0f, 1.0f);
  if (percent_Img == 1.0f) counter_Txt = "Max";
}

void ArmyInspector::ResetCounterValues() {
  counterPlayer = 0;
  counter_Txt = std::to_string(counterPlayer);  // not a literal: GCC 12 -O3 misreads that copy (-Wrestrict)
  percent_Img = 0;
}

}  // namespace game
