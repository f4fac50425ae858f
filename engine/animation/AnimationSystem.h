#pragma once
#include <cstddef>
#include <vector>

#include "engine/animation/PoseSampleCache.h"
#include "engine/core/WorldSystem.h"

namespace engine {

class Animator;
class World;

// Advances every live animator once per frame (frame step 5), in creation order. Animators shown
// during the walk start with the next frame.
class AnimationSystem final : public WorldSystem {
 public:
  // Before the tween system: animators first, then tweens.
  static constexpr int kOrder = 500;

  explicit AnimationSystem(World& world) : world_(world) {}
  int order() const override { return kOrder; }
  void Animate(float deltaTime) override;
  size_t animatorCount() const;
  World& world() const { return world_; }

 private:
  friend class Animator;
  void Add(Animator* a);
  void Remove(Animator* a);
  void Tidy();

  World& world_;
  std::vector<Animator*> list_;
  PoseSampleCache samples_;
  bool holes_ = false;
  bool unsorted_ = false;
};

}  // namespace engine
