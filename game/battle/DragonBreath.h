#pragma once
#include "game/battle/SpecialBots.h"

namespace game {

// The fire breath object stretches along its depth axis while a dragon breathes.
struct DragonBreath {
  static void Stretch(const SpecialBot_Dragon& dragon, float depth, float seconds);
};

}  // namespace game
