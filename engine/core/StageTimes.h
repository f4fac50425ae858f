#pragma once
#include <cstdint>

namespace engine {

// Where a world's frames spend their time, in seconds summed over the frames measured. Filled only
// while a world has one attached (World::SetStageTimes), so ordinary frames pay nothing.
struct StageTimes {
  double fixedUpdate = 0;  // the fixed-step notices (unit movement and turning)
  double physics = 0;      // the systems' physics steps, notices included
  double notices = 0;      // trigger and collision enters handed to components (weapon and projectile hits)
  double update = 0;       // the frame notices, the apart group included
  double apart = 0;        // frame notices of components in the apart group (projectiles)
  double animate = 0;      // animators and tweens
  double late = 0;         // after-update notices
  double render = 0;
  double rest = 0;  // events, routines, end of frame, destruction
  int64_t frames = 0;

  void Clear() { *this = StageTimes{}; }
};

}  // namespace engine
