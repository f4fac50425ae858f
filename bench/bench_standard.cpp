// The standard battle: the last campaign level, its reference army against its enemy army (about a
// hundred troops a side of the mixed roster), played to the end as fast as possible.
#include <chrono>
#include <cstdio>

#include "game/scenes/BattleScene.h"
#include "game/scenes/GameContent.h"

int main() {
  game::GameContent content;
  if (auto r = content.Load(BRANNOCH_DATA_DIR); !r) {
    std::fprintf(stderr, "%s\n", r.error.c_str());
    return 1;
  }
  const int index = static_cast<int>(content.campaign.levels.size()) - 1;
  const game::LevelRecord& level = content.campaign.levels[index];
  double best = 1e30, seconds = 0;
  int units = 0;
  for (int run = 0; run < 3; ++run) {
    game::BattleScene scene(content, 1);
    scene.StartLevel(index, level.reference);
    const auto t0 = std::chrono::steady_clock::now();
    const game::BattleReport r = scene.Run(600);
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (wall < best) best = wall, seconds = r.seconds, units = r.playerPlaced + r.enemyPlaced;
  }
  std::printf("standard units=%d game_seconds=%.2f wall_ms=%.1f speedup=%.0f\n", units, seconds, best,
              seconds * 1000.0 / best);
  return 0;
}
