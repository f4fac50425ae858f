#pragma once
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace game {

// The recorded local pose of one sub-object of a cannon, so that a cannon that came apart in its death
// animation is whole again in the next battle.
class SpecialBotPart {
 public:
  explicit SpecialBotPart(engine::Transform& t)
      : trans(t), startPos(t.localPosition()), startRot(t.localRotation()) {}
  void Reset() {
    if (engine::Transform* t = trans.get()) t->SetLocalPositionAndRotation(startPos, startRot);
  }

  engine::Ref<engine::Transform> trans;
  engine::Vec3 startPos;
  engine::Quat startRot;
};

}  // namespace game
