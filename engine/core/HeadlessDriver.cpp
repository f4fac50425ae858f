/*
 * Advances the world by whole frames of one fixed length and counts them; a quit request ends
 * either loop early.
 */
#include "engine/core/HeadlessDriver.h"

#include <cmath>

#include "engine/core/World.h"

namespace engine {

void HeadlessDriver::Step(int frames) {
  for (int i = 0; i < frames && !world_.quitRequested(); ++i) {
    world_.Frame(frameTime_);
    ++frames_;
  }
}

bool HeadlessDriver::RunUntil(const std::function<bool()>& done, float limitSeconds) {
  if (done()) return true;
  // A part frame counts as a whole one: 0.1 s at 0.04 s per frame is 2.5, so at most 3 frames run.
  const auto maxFrames = static_cast<uint64_t>(std::ceil(limitSeconds / frameTime_ - 1e-6));
  for (uint64_t i = 0; i < maxFrames && !world_.quitRequested(); ++i) {
    world_.Frame(frameTime_);
    ++frames_;
    if (done()) return true;
  }
  return false;
}

void HeadlessDriver::RunFor(float seconds) {
  RunUntil([] { return false; }, seconds);
}

}  // namespace engine
