#pragma once
#include <memory>

#include "engine/animation/Animator.h"
#include "engine/animation/Avatar.h"
#include "engine/core/Component.h"

namespace game {

// Keeps a model's animator on its avatar, every frame.
class AnimatorSet : public engine::Component {
 public:
  void Update() override {
    if (engine::Animator* a = animator.get()) a->SetAvatar(avatar);
  }

  engine::Ref<engine::Animator> animator;
  std::shared_ptr<const engine::Avatar> avatar;
};

}  // namespace game
