/*
 * Hashes the animator parameter names during static initialization, so animator calls can use an
 * int instead of a string. Initialization order between source files is not fixed, so another
 * file's static initializer must not read these.
 */
#include "game/battle/AnimationHash.h"

#include "engine/animation/Animator.h"

namespace game {

const int AnimationHash::MOVE = engine::Animator::StringToHash("Move");
const int AnimationHash::ATTACK = engine::Animator::StringToHash("Attack");
const int AnimationHash::GET_HIT = engine::Animator::StringToHash("GetHit");
const int AnimationHash::DIE = engine::Animator::StringToHash("Die");
const int AnimationHash::SPEED = engine::Animator::StringToHash("Speed");
const int AnimationHash::MOVE_BACK = engine::Animator::StringToHash("MoveBack");
const int AnimationHash::RANDOM_ATTACK_ID = engine::Animator::StringToHash("RandomAttackID");
const int AnimationHash::FLY = engine::Animator::StringToHash("Fly");

}  // namespace game
