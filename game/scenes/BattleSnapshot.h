#pragma once
#include "engine/render/Image.h"

namespace game {

class BattleScene;

// A top-down picture of a battle drawn without a GPU: the field and its quads, units by side (the dead
// greyed), projectiles in flight, dragons in the air ringed in white.
class BattleSnapshot {
 public:
  static engine::Image Draw(const BattleScene& scene, int width = 480);
};

}  // namespace game
