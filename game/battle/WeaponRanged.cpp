#include "game/battle/WeaponRanged.h"

namespace game {

// Projectiles and their pools come with the ranged-weapons work; until then a shot is counted only.
void WeaponRanged::Attack(float, const engine::Vec3&, bool, bool) {
  ++shotsAimed;
}
void WeaponRanged::StraightAttack(float, bool, bool) {
  ++shotsStraight;
}
void WeaponRanged::Reload() {
  ++reloads;
}

}  // namespace game
