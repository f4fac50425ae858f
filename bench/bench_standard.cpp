// The standard battle: a hundred troops a side of the campaign's mixed roster, the last level's
// reference army against itself, played to the end as fast as possible. No campaign level sets a
// hundred against a hundred; the last level as authored (its reference army against its 57 troops)
// is timed too, on a line of its own. A third line says where the standard battle's time goes:
// setting it up, and each stage per frame (one more run, timed by stage, so the first line is not
// slowed by the measuring).
#include <chrono>
#include <cstdio>

#include "engine/core/HugePages.h"
#include "engine/core/StageTimes.h"
#include "game/scenes/BattleScene.h"
#include "game/scenes/GameContent.h"

namespace {
using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}
}  // namespace

int main(int, char** argv) {
  engine::RestartWithHugePages(argv);  // as the game runs
  game::GameContent content;
  if (auto r = content.Load(BRANNOCH_DATA_DIR); !r) {
    std::fprintf(stderr, "%s\n", r.error.c_str());
    return 1;
  }
  const int index = static_cast<int>(content.campaign.levels.size()) - 1;
  const game::LevelRecord& level = content.campaign.levels[index];
  auto standard = [&](game::BattleScene& scene) { scene.StartCustom(level.reference, level.reference); };
  auto lastLevel = [&](game::BattleScene& scene) { scene.StartLevel(index, level.reference); };
  // Fastest of three runs; the set-up time, the fastest of the three too.
  auto time = [&](const char* name, auto start, double& startup) {
    double best = 1e30, seconds = 0;
    int units = 0;
    for (int run = 0; run < 3; ++run) {
      const auto s0 = Clock::now();
      game::BattleScene scene(content, 1);
      start(scene);
      const double setUp = MsSince(s0);
      const auto t0 = Clock::now();
      const game::BattleReport r = scene.Run(600);
      const double wall = MsSince(t0);
      if (setUp < startup) startup = setUp;
      if (wall < best) best = wall, seconds = r.seconds, units = r.playerPlaced + r.enemyPlaced;
    }
    std::printf("%s units=%d game_seconds=%.2f wall_ms=%.1f speedup=%.0f\n", name, units, seconds, best,
                seconds * 1000.0 / best);
  };
  double startup = 1e30, lastStartup = 1e30;
  time("standard", standard, startup);
  time("last-level", lastLevel, lastStartup);

  engine::StageTimes t;
  {
    game::BattleScene scene(content, 1);
    standard(scene);
    scene.world.SetStageTimes(&t);
    scene.Run(600);
    scene.world.SetStageTimes(nullptr);
  }
  const double us = 1e6 / static_cast<double>(t.frames > 0 ? t.frames : 1);
  std::printf(
      "standard-stages startup_ms=%.1f frames=%lld us_per_frame: decide=%.1f move=%.1f collide=%.1f "
      "hits=%.1f "
      "projectiles=%.1f animate=%.1f late=%.1f rest=%.1f\n",
      startup, static_cast<long long>(t.frames), (t.update - t.apart) * us, t.fixedUpdate * us,
      (t.physics - t.notices) * us, t.notices * us, t.apart * us, t.animate * us, t.late * us,
      (t.rest + t.render) * us);
  return 0;
}
