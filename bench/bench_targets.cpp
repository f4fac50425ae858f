// Target searches in the opening layout: every unit of two armies standing apart asks for its nearest
// enemy once, through the index (one build included) and through the plain passes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "engine/core/World.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/battle/BotInfo.h"
#include "game/battle/GameController.h"
#include "game/battle/PlayerMovement.h"

namespace {

struct Armies {
  engine::World world{1};
  game::GameController* gc = nullptr;
  // A deque because gc->bots is handed the address of each element: emplace_back on a deque leaves
  // earlier elements where they are, while a vector could move them as it grows.
  std::deque<game::BotInfo> infos;
  std::vector<game::PlayerMovement*> units;

  // Builds two mirrored blocks, 100 units to a row and 1.5 apart. With n = 2000 each side has 1000
  // units in 10 rows, x runs from -75 to 73.5 and z from 20 to 33.5, negated for the player side,
  // so the front rows stand 40 apart. An odd n puts the extra unit on the enemy side.
  explicit Armies(int n) {
    auto& c = world.CreateObject("GameController");
    c.SetTag(game::tags::kGameController);
    gc = &c.AddComponent<game::GameController>();
    const int perSide = n / 2, cols = 100;
    for (int i = 0; i < n; ++i) {
      const bool isPlayer = i < perSide;
      const int k = isPlayer ? i : i - perSide;
      auto& go = world.CreateObject(std::string(isPlayer ? "p" : "e").append(std::to_string(k)));
      go.SetTag(game::tags::kPlayer);
      go.AddComponent<engine::CapsuleCollider>();
      go.AddComponent<engine::Rigidbody>();
      units.push_back(&go.AddComponent<game::PlayerMovement>());
      infos.emplace_back(go);
      gc->bots->Add(go.name(), &infos.back());
      infos.back().Setup(isPlayer);
      const float x = float(k % cols) * 1.5f - 75.0f, z = 20.0f + float(k / cols) * 1.5f;
      go.transform().SetPosition({x, 0, isPlayer ? -z : z});
    }
  }

  // The frame runs before the clock starts, so only the searches are timed, plus the index build
  // that the first of them sets off.
  double SearchAllMs(bool index) {
    gc->useTargetIndex = index;
    world.Frame(0.02f);  // a new step: the index is rebuilt on the first search
    const auto t0 = std::chrono::steady_clock::now();
    size_t found = 0;
    for (game::PlayerMovement* pm : units)
      found += gc->GetNearestTarget(pm->transform().position(), pm) != nullptr;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // A unit without a target makes the timing meaningless, so the run stops here. Checking the
    // count also keeps the search results in use.
    if (found != units.size()) std::abort();
    return ms;
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes{2000, 20000};
  if (argc > 1) sizes = {std::atoi(argv[1])};
  for (int n : sizes) {
    Armies a(n);
    a.SearchAllMs(true);  // warm
    double indexMs = 1e30, linearMs = 1e30;
    for (int r = 0; r < 3; ++r) indexMs = std::min(indexMs, a.SearchAllMs(true));
    // Above 5000 units the linear pass is timed once instead of three times, so its figure is then
    // a single sample, not a best of three.
    for (int r = 0; r < (n > 5000 ? 1 : 3); ++r) linearMs = std::min(linearMs, a.SearchAllMs(false));
    std::printf("targets N=%d index_ms=%.2f linear_ms=%.2f ratio=%.1f\n", n, indexMs, linearMs,
                linearMs / indexMs);
  }
  return 0;
}
