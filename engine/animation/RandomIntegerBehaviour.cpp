/*
 * Draws from the random source of the entering animator's own world, so the shared behaviour
 * itself stays unchanged.
 */
#include "engine/animation/RandomIntegerBehaviour.h"

#include "engine/animation/Animator.h"
#include "engine/core/World.h"

namespace engine {

void RandomIntegerBehaviour::OnStateMachineEnter(Animator& animator) const {
  animator.SetInteger(parameter_, animator.world().random().Range(0, range_));
}

}  // namespace engine
