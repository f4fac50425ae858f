/*
 * Turns named animation events into calls on the linked unit; an unrecognised name, or an event
 * arriving when no unit is linked, does nothing.
 */
#include "game/battle/AnimationEvents.h"

#include "game/battle/PlayerMovement.h"
#include "game/battle/WeaponRanged.h"

namespace game {

void AnimationEvents::OnAnimationEvent(const engine::AnimationEvent& e) {
  PlayerMovement* pm = playerMovement.get();
  if (!pm) return;
  if (e.Is("AnimationEvent_AttackMelee")) {
    pm->AnimationEvent_AttackMelee();
  } else if (e.Is("AnimationEvent_AttackRanged")) {
    // A machine fires along its own heading.
    if (pm->IsMachine())
      pm->AttackRanged(true, true);
    else
      pm->AnimationEvent_AttackRanged();
  } else if (e.Is("AnimationEvent_Reload")) {
    // A unit without a primary ranged weapon ignores the event.
    if (WeaponRanged* w = pm->weaponRanged.get()) w->Reload();
  } else if (e.Is("AnimationsCompleted")) {
    pm->AnimationsCompleted();
  } else if (e.Is("AnimationEvent_Reset")) {
    pm->AnimationEvent_Reset();
  }
}

}  // namespace game
