#pragma once
#include "game/content/UnitTemplate.h"

namespace engine {
class AnimationLibrary;
class GameObject;
class Transform;
class World;
}  // namespace engine

namespace game {

// Builds a troop from its template: body capsule and rigid body, a model with its animator and event
// forwarder, the shared rig with the kind's parts on its bones, weapons on bones, special parts and a
// "TeamSprite" marker. The result is inactive and ready to be cloned.
class UnitBuilder {
 public:
  static constexpr int kBodyLayer = 8;  // the layer bombs search
  static constexpr int kWeaponLayer = 9;

  static engine::GameObject& Build(engine::World& world, const RigDef& rig, const UnitTemplate& unit,
                                   const engine::AnimationLibrary& animations,
                                   engine::Transform* parent = nullptr);
};

}  // namespace game
