#pragma once
#include <string>
#include <vector>

#include "game/armies/EnemyArmySetUp.h"
#include "game/content/JsonFields.h"

namespace game {

// Reads a list of placements {"kind": "Knight" | 7, "quad": "BackTop" | 0, "column": c, "row": r} under
// `key` of `f`. Refuses unknown kinds and quads, cells outside a quad of `sides` x `sides` and a cell
// used twice, naming the entry ("army.json: player[3].column: 5 is outside the quad (0..4)").
std::vector<EnemyArmySetUp> ReadPlacements(const JsonFields& f, const char* key, int sides);

}  // namespace game
