#pragma once
// Runs a fixture battle to its result and fingerprints it: result, order of deaths, final positions.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/HeadlessDriver.h"
#include "tests/game/battle/BattleFixture.h"

namespace game::test {

struct Outcome {
  bool ended = false;
  BattleResult result = BattleResult::Draw;
  float lastDeath = -1, end = -1;
  std::vector<std::string> deaths;  // in the order they fell
  uint64_t hash = 1469598103934665603ull;
};

inline void Mix(uint64_t& h, uint64_t v) {
  for (int i = 0; i < 8; ++i) h = (h ^ ((v >> (8 * i)) & 0xff)) * 1099511628211ull;
}

// Runs frame by frame until the screens hear the result, noting every death as it happens;
// `eachFrame` looks on after every frame.
inline Outcome Fight(BattleFixture& f, float limitSeconds = 120,
                     const std::function<void()>& eachFrame = {}) {
  Outcome o;
  f.Begin();
  engine::HeadlessDriver d(f.world, 0.02f);
  std::vector<bool> dead(f.infos.size(), false);
  while (!f.screens.result && f.world.time().time() < limitSeconds) {
    d.Step();
    if (eachFrame) eachFrame();
    for (size_t i = 0; i < f.infos.size(); ++i)
      if (!dead[i] && f.infos[i].playerMovement->isDead) {
        dead[i] = true;
        o.deaths.push_back(f.infos[i].gameObject->name());
        o.lastDeath = f.world.time().time();
      }
  }
  o.ended = f.screens.result.has_value();
  if (!o.ended) return o;
  o.result = *f.screens.result;
  o.end = f.world.time().time();
  Mix(o.hash, uint64_t(o.result));
  for (const std::string& n : o.deaths)
    for (char c : n) Mix(o.hash, uint64_t(uint8_t(c)));
  for (const BotInfo& info : f.infos) {
    const engine::Vec3 p = info.transform->position();
    for (float c : {p.x, p.y, p.z}) Mix(o.hash, uint64_t(int64_t(std::lround(c * 1000.0f))));
  }
  return o;
}

}  // namespace game::test
