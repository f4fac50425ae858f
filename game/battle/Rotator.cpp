/*
 * Awake records the local rotation, each enabling restores it, and Update turns by speed times
 * frame time from there.
 */
#include "game/battle/Rotator.h"

#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace game {

void Rotator::Awake() {
  thisTR = &transform();
  startRot = thisTR->localRotation();
}

void Rotator::OnEnable() {
  thisTR->SetLocalRotation(startRot);
}

void Rotator::Update() {
  thisTR->Rotate({speed * world().time().deltaTime(), 0.0f, 0.0f}, engine::Space::Self);
}

}  // namespace game
