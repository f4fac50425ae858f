#pragma once
#include <cstdint>
#include <functional>

namespace engine {

class World;

// Drives a world without a window: a fixed frame time, as fast as the machine allows.
class HeadlessDriver {
 public:
  explicit HeadlessDriver(World& world, float frameTime = 1.0f / 60.0f) : world_(world), frameTime_(frameTime) {}

  void SetFrameTime(float seconds) { frameTime_ = seconds > 0 ? seconds : frameTime_; }
  float frameTime() const { return frameTime_; }

  // Runs n frames (fewer if the world asks to quit).
  void Step(int frames = 1);
  // Runs frames until `done` holds (checked after each frame) or `limitSeconds` of frame time have
  // passed (unscaled, so a paused world still ends). True when `done` held.
  bool RunUntil(const std::function<bool()>& done, float limitSeconds);
  // Runs frames covering `seconds` of frame time.
  void RunFor(float seconds);
  uint64_t framesRun() const { return frames_; }

 private:
  World& world_;
  float frameTime_;
  uint64_t frames_ = 0;
};

}  // namespace engine
