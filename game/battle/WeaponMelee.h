#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class BotInfo;
class GameController;
class PlayerMovement;

// A blade, club, fist, lance or breath carrying a trigger collider: while armed, enemies it passes
// through take the hit, up to `penetration` of them per arming.
class WeaponMelee : public engine::Component {
 public:
  void Awake() override;
  void OnTriggerEnter(engine::Collider& other) override;

  void Attack();     // arm for one swing
  void AttackDPS();  // arm for continuous damage
  void Reset();      // disarm and end every continuous-damage routine

  engine::Ref<engine::Transform> parent;  // replaced by the owner's transform at creation
  int penetration = 1;
  bool canBeBlocked = false;
  float damage = 10;

  PlayerMovement* playerMovement = nullptr;
  GameController* gc = nullptr;
  bool canAttack = false;
  bool isPlayer = false;
  int countPene = 0;
  bool isDPS = false;

 private:
  engine::Routine Burn(PlayerMovement* struck);
};

}  // namespace game
