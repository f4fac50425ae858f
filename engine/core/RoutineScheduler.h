#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Routine.h"

namespace engine {

class Component;
class GameClock;

enum class RoutineWait : uint8_t { None, Seconds, NextFrame, EndOfFrame, Until };

struct RoutineEntry {
  RoutineId id = 0;
  Routine root;
  std::coroutine_handle<> current;  // innermost routine to resume
  Component* owner = nullptr;
  std::string name;
  RoutineWait wait = RoutineWait::None;
  double resumeAt = 0;
  uint64_t minFrame = 0;
  std::function<bool()> until;
  const GameClock* clock = nullptr;
  bool running = false;
  bool dead = false;
};

// Runs every routine of one world in start order.
class RoutineScheduler {
 public:
  explicit RoutineScheduler(const GameClock& clock) : clock_(clock) {}
  ~RoutineScheduler();

  RoutineId Start(Component& owner, std::string_view name, Routine routine);
  // Stops one routine. A routine that stops itself finishes its current step and never resumes.
  void Stop(RoutineEntry& e);
  void StopAll(Component& owner);

  // Resumes routines whose wait (other than end of frame) is over.
  void RunFrameWaits();
  // Resumes routines waiting for the end of the frame.
  void RunEndOfFrame();

  size_t size() const { return entries_.size(); }

 private:
  void Resume(RoutineEntry& e);
  void Sweep();

  const GameClock& clock_;
  std::vector<std::unique_ptr<RoutineEntry>> entries_;
  RoutineId nextId_ = 1;
  bool dirty_ = false;
};

}  // namespace engine
