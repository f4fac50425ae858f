/*
 * Stages a battle of any size and measures its start-up time, heap use, step time and allocations.
 * RunScale picks the kinds for the mix, places two mirrored blocks of troops directly through the
 * level manager, and steps the world in three passes: warm-up, plain timing and timing by stage.
 * The final hash lets runs with the same settings be compared.
 */
#include "game/scenes/ScaleBattle.h"

#include <malloc.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "game/scenes/BattleScene.h"
#include "game/scenes/GameContent.h"

namespace game {

namespace {

using Clock = std::chrono::steady_clock;

// Heap bytes in use: unlike the resident size, it does not depend on what earlier runs freed.
double HeapBytes() {
  return static_cast<double>(mallinfo2().uordblks);
}

}  // namespace

bool RunScale(const GameContent& content, const ScaleRun& run, ScaleReport& out, std::string& error) {
  if (run.mix != "mixed" && run.mix != "melee" && run.mix != "ranged") {
    error = "unknown mix \"" + run.mix + "\" (melee, ranged or mixed)";
    return false;
  }
  std::vector<Army> kinds;
  for (const UnitTemplate& u : content.roster.units()) {
    if (u.isBoss) continue;  // legendary kinds are one per army
    const bool ranged = u.ranged.has_value();
    if (run.mix == "mixed" || (run.mix == "ranged" && ranged) || (run.mix == "melee" && !ranged))
      kinds.push_back(u.army);
  }
  if (kinds.empty()) {
    error = "the roster has no " + run.mix + " kinds";
    return false;
  }

  const auto t0 = Clock::now();
  BattleScene scene(content, run.seed, 0);  // pools grow as the armies are placed
  GameController& gc = *scene.gc;
  gc.useTargetIndex = !run.linearTargets;
  // Read once the empty scene exists, so bytesPerUnit covers placing the troops and beginning the
  // battle, not the scene itself.
  const double before = HeapBytes();

  // Each army a block of ranks facing the other across a 40-unit gap.
  const int perSide = std::max(1, run.units / 2);
  // A near-square block, with rows rounded up: 1000 a side gives 32 columns and 32 rows, the last
  // one part filled.
  const int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(perSide))));
  const int rows = (perSide + cols - 1) / cols;
  const float spacing = run.spacing, gap = 40.0f;
  const float depth = float(rows) * spacing, width = float(cols) * spacing;
  gc.minBounds = {-(gap * 0.5f + depth + 20.0f), -(width * 0.5f + 20.0f)};
  gc.maxBounds = {gap * 0.5f + depth + 20.0f, width * 0.5f + 20.0f};
  // The armies do not go through Start here, so the registry is made by hand and handed to the
  // controller before Begin.
  scene.lm->bots = std::make_shared<BotRegistry>();
  for (int side = 0; side < 2; ++side) {  // the enemy first, as the game registers them
    const bool isPlayer = side == 1;
    for (int i = 0; i < perSide; ++i) {
      // Rank 0 stands 20 units from the centre and later ranks further back; the player's x is
      // negated to mirror it.
      const float x = gap * 0.5f + spacing * float(i / cols);
      const float z = -width * 0.5f + spacing * (float(i % cols) + 0.5f);
      // Cycling through the kinds by index gives both armies the same make-up.
      const Army kind = kinds[static_cast<size_t>(i) % kinds.size()];
      if (scene.lm->PlaceAt(kind, {isPlayer ? -x : x, 0, z}, isPlayer)) ++out.placed;
    }
  }
  gc.bots = scene.lm->bots;
  gc.Begin();
  out.startupMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  out.bytesPerUnit = out.placed ? (HeapBytes() - before) / out.placed : 0;

  engine::World& w = scene.world;
  for (int i = 0; i < run.warmup; ++i) w.Frame(BattleScene::kFrame);
  std::vector<double> ms;
  // Reserved before counting starts, so that storing the timings adds no allocations to the count.
  ms.reserve(static_cast<size_t>(run.steps));
  const uint64_t allocsBefore = run.allocationCount ? run.allocationCount() : 0;
  for (int i = 0; i < run.steps; ++i) {
    const auto s = Clock::now();
    w.Frame(BattleScene::kFrame);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - s).count());
  }
  if (run.allocationCount && run.steps > 0)
    out.allocsPerStep = double(run.allocationCount() - allocsBefore) / double(run.steps);
  // Partial sorting is enough for the median; of 100 steps it takes the 51st smallest.
  std::nth_element(ms.begin(), ms.begin() + static_cast<long>(ms.size() / 2), ms.end());
  out.msPerStep = ms.empty() ? 0 : ms[ms.size() / 2];

  // Stages are timed in a pass of their own, which keeps the cost of timing them out of msPerStep.
  engine::StageTimes times;
  w.SetStageTimes(&times);
  for (int i = 0; i < run.steps; ++i) w.Frame(BattleScene::kFrame);
  w.SetStageTimes(nullptr);
  // At least 1, so that a run without steps does not divide by zero.
  const double n = std::max<int64_t>(times.frames, 1);
  out.perStep = times;
  for (double* v :
       {&out.perStep.fixedUpdate, &out.perStep.physics, &out.perStep.notices, &out.perStep.update,
        &out.perStep.apart, &out.perStep.animate, &out.perStep.late, &out.perStep.render, &out.perStep.rest})
    *v /= n;
  // Covers the warm-up and both passes: 3 warm-up frames and 100 steps make 203 frames. Hashes
  // compare just between runs with equal counts.
  out.hash = BattleScene::StateHash(scene.gc->bots->entries(), w.time().time());
  return true;
}

}  // namespace game
