#pragma once
#include <cstdint>

namespace engine {

// The game clock. Inside a fixed step, time() and deltaTime() read the fixed-step clock, as the
// physics-step code expects.
class GameClock {
 public:
  float time() const { return static_cast<float>(inFixedStep_ ? fixedTime_ : time_); }
  double timePrecise() const { return inFixedStep_ ? fixedTime_ : time_; }
  float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
  float fixedDeltaTime() const { return fixedDeltaTime_; }
  float fixedTime() const { return static_cast<float>(fixedTime_); }
  float unscaledTime() const { return static_cast<float>(unscaledTime_); }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  float timeScale() const { return timeScale_; }
  // Frames begun so far; 1 during the first frame.
  uint64_t frameCount() const { return frameCount_; }
  bool inFixedStep() const { return inFixedStep_; }
  // A single frame never advances the clock by more than this (a stalled window must not
  // trigger hundreds of catch-up physics steps).
  float maximumDeltaTime() const { return maximumDeltaTime_; }

  void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
  void SetFixedDeltaTime(float s) {
    if (s > 0) fixedDeltaTime_ = s;
  }
  void SetMaximumDeltaTime(float s) {
    if (s > 0) maximumDeltaTime_ = s;
  }

 private:
  friend class World;
  double time_ = 0;
  double fixedTime_ = 0;
  double unscaledTime_ = 0;
  double accumulator_ = 0;
  float deltaTime_ = 0;
  float unscaledDeltaTime_ = 0;
  float fixedDeltaTime_ = 0.02f;
  float timeScale_ = 1;
  float maximumDeltaTime_ = 1.0f / 3.0f;
  uint64_t frameCount_ = 0;
  bool inFixedStep_ = false;
};

}  // namespace engine
