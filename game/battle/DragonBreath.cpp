#include "game/battle/DragonBreath.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/tween/TweenSystem.h"

namespace game {

void DragonBreath::Stretch(const SpecialBot_Dragon& dragon, float depth, float seconds) {
  engine::Transform* t = dragon.weapon.get();
  if (!t) return;
  auto& tweens = t->gameObject().world().GetSystem<engine::TweenSystem>();
  tweens.Kill(*t, false);  // a new stretch replaces the one under way
  tweens.ScaleAxis(*t, 2, depth, seconds);
}

}  // namespace game
