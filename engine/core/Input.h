#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/WorldSystem.h"

namespace engine {

// What the player pressed this frame, for components to ask during the frame: the platform's key and
// pointer events of the frame's start, forgotten at its end.
class Input final : public WorldSystem {
 public:
  explicit Input(World&) {}

  int order() const override { return -1000; }
  void OnPlatformEvent(const PlatformEvent& e) override;
  void EndOfFrame() override;

  bool GetKeyDown(int key) const;
  bool GetMouseButtonDown(int button) const;
  // Where the last pointer event of the frame was, in screen pixels (bottom-left origin).
  Vec2 pointerPosition() const { return pointer_; }

 private:
  std::vector<int> keysDown_;
  std::vector<int> buttonsDown_;
  Vec2 pointer_{0, 0};
};

}  // namespace engine
