#pragma once
#include <cstdint>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace game {

class PlayerMovement;

// The registry record of one unit object. Owned by whoever created the unit (the level manager keeps
// one per pooled unit and reuses it from battle to battle); units are never destroyed in a battle.
class BotInfo {
 public:
  // Takes the object's transform and its PlayerMovement; isRanged = it has a primary ranged weapon.
  explicit BotInfo(engine::GameObject& unit);

  // Gives the unit its side and a fresh heading for the coming battle; called before it is shown.
  void Setup(bool isPlayer);

  engine::Ref<engine::GameObject> gameObject;
  engine::Ref<engine::Transform> transform;
  engine::Ref<PlayerMovement> playerMovement;
  bool isPlayer = false;
  bool isRanged = false;
  // The registry that last took this record and the name it took it under (set by the registry). A
  // copy of the record was taken by none.
  struct Registration {
    uint64_t in = 0;
    std::string as;
    Registration() = default;
    Registration(const Registration&) {}
    Registration& operator=(const Registration&) {
      in = 0;
      as.clear();
      return *this;
    }
  } registration;
};

}  // namespace game
