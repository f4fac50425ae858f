#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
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
  RoutineEntry* nextOfOwner = nullptr;  // the owner's next older routine
  std::string_view name;                // kept once by the scheduler
  RoutineWait wait = RoutineWait::None;
  double resumeAt = 0;
  uint64_t minFrame = 0;
  std::function<bool()> until;
  const GameClock* clock = nullptr;
  bool running = false;
  bool dead = false;
  uint32_t slot = 0;  // place in the scheduler's entry list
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
  // Where a waiting routine is found again: most wait on the clock, and a frame should look only at
  // those whose time has come, not at every routine of the battle.
  struct Waiting {
    RoutineEntry* entry;
    RoutineId id;  // the entry may have been reused for another routine since
    double resumeAt;
    bool Current() const { return entry->id == id && !entry->dead; }
  };
  void Resume(RoutineEntry& e);
  void File(RoutineEntry& e);
  void PushTimed(RoutineEntry& e);
  void Sweep();
  static void Unlink(RoutineEntry& e);
  std::string_view Intern(std::string_view name);

  const GameClock& clock_;
  std::vector<std::unique_ptr<RoutineEntry>> entries_;  // in no particular order
  // Stopped since the last sweep (or stopped while running, and not yet out of their step): a sweep
  // looks at these only, not at every routine of the battle.
  std::vector<RoutineEntry*> stopped_;
  // Finished entries wait here to be reused, and the sweep's list is kept: routines start and stop all
  // through a battle, and neither should reach the heap once the battle is under way.
  std::vector<std::unique_ptr<RoutineEntry>> spare_;
  std::vector<std::unique_ptr<RoutineEntry>> dead_;
  // Routines waiting on game time, soonest first (a heap); records of stopped ones linger until due.
  std::vector<Waiting> timed_;
  std::vector<Waiting> polled_;               // waiting for the next frame or a condition
  std::vector<Waiting> endOfFrame_;           // waiting for the end of the frame
  std::vector<Waiting> due_;                  // this walk's candidates, put in start order
  std::set<std::string, std::less<>> names_;  // every name a routine was started under: a handful
  RoutineId nextId_ = 1;
};

}  // namespace engine
