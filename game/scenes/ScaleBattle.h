#pragma once
#include <cstdint>
#include <string>

#include "engine/core/StageTimes.h"

namespace game {

class GameContent;

// A very large battle for measuring: `units` troops of the real roster split evenly between two
// armies standing apart on an enlarged field, stepped `steps` frames untimed-by-stage (for the median
// step) and as many again with every stage timed.
struct ScaleRun {
  int units = 2000;
  std::string mix = "mixed";  // melee, ranged or mixed
  int steps = 100;
  int warmup = 3;        // frames before any are measured
  float spacing = 2.5f;  // between neighbours of a rank and between ranks
  uint64_t seed = 1;
  bool linearTargets = false;  // the controller's plain target scans instead of its index
  // Heap allocations so far (see AllocationCount.h); when given, the steps measured are counted too.
  uint64_t (*allocationCount)() = nullptr;
};

struct ScaleReport {
  int placed = 0;
  double msPerStep = 0;        // median over the untimed steps
  engine::StageTimes perStep;  // mean seconds per step of each stage
  double bytesPerUnit = 0;     // resident memory added by spawning, per unit
  double startupMs = 0;        // building the battle until it begins
  double allocsPerStep = -1;   // over the untimed steps; -1 when not counted
  uint64_t hash = 0;           // of the final state: a faster step must leave it as it was
};

// False with a message for an unknown mix or a roster without kinds of that mix.
bool RunScale(const GameContent& content, const ScaleRun& run, ScaleReport& out, std::string& error);

}  // namespace game
