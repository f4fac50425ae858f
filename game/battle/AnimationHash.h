#pragma once

namespace game {

// The animator parameters every unit model, horse and machine part answers to, hashed once at
// start-up (constant afterwards, so parallel battles may read them freely).
struct AnimationHash {
  static const int MOVE, ATTACK, GET_HIT, DIE, SPEED, MOVE_BACK, RANDOM_ATTACK_ID, FLY;
};

}  // namespace game
