/*
 * Builds a unit's registry record and, in Setup, gives the unit its side, turns it and links it
 * back to the record.
 */
#include "game/battle/BotInfo.h"

#include "engine/core/World.h"
#include "game/battle/PlayerMovement.h"
#include "game/battle/WeaponRanged.h"

namespace game {

BotInfo::BotInfo(engine::GameObject& unit)
    : gameObject(unit), transform(unit.transform()), playerMovement(unit.GetComponent<PlayerMovement>()) {
  isRanged = playerMovement && playerMovement->weaponRanged;
}

void BotInfo::Setup(bool isPlayerSide) {
  isPlayer = isPlayerSide;
  PlayerMovement* pm = playerMovement.get();
  if (pm) pm->SetIsPlayer(isPlayer);
  if (engine::GameObject* go = gameObject.get()) {
    // Player units get a yaw from 70 to 110 degrees, the others from 250 to 290.
    const float yaw = (isPlayer ? 90.0f : 270.0f) + go->world().random().Range(-20.0f, 20.0f);
    go->transform().SetRotation(engine::EulerToQuat({0.0f, yaw, 0.0f}));
  }
  if (pm) pm->playerBotInfo = this;
}

}  // namespace game
