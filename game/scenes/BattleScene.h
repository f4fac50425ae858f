#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "game/armies/EnemyArmySetUp.h"
#include "game/armies/Level_Manager.h"
#include "game/battle/GameController.h"
#include "game/battle/HeadlessBattleScreens.h"
#include "game/scenes/GameContent.h"

namespace game {

// What one battle came to.
struct BattleReport {
  struct Death {
    float t = 0;
    std::string unit;
    bool isPlayer = false;
  };
  std::string result;  // "Win", "Draw", "Defeat" or "Unfinished"
  float seconds = 0;   // game seconds to the result (or to the limit)
  int playerPlaced = 0, playerAlive = 0, enemyPlaced = 0, enemyAlive = 0;
  std::vector<Death> deaths;
  uint64_t hash = 0;  // of the final state of every registered unit

  // The brannoch-sim --json object.
  std::string ToJson() const;
};

// The battle part of the main scene, headless: the battle controller with its result sink, the level
// manager with its quads, slots, templates and pools, all from the authored content.
class BattleScene {
 public:
  // troopsNumber < 0 keeps the authored pool size.
  BattleScene(const GameContent& content, uint64_t seed, int troopsNumber = -1);

  // Occupies a player slot with a kind, as a tap on the setup screen does. False when no slot has
  // that place.
  bool PlacePlayer(const EnemyArmySetUp& p);
  void ClearPlayerSlots();

  // Spawn the enemy army (a new registry), then the occupied player slots, then begin.
  void Start(const std::vector<EnemyArmySetUp>& enemy);
  void StartLevel(int levelIndex, const std::vector<EnemyArmySetUp>& player);
  void StartCustom(const std::vector<EnemyArmySetUp>& player, const std::vector<EnemyArmySetUp>& enemy);
  void StartProfile();
  void StartBalance();

  // Runs 0.02 s frames until the screens hear a result or maxSeconds of game time pass. Development
  // battles are never ended by the controller; for them a side wiped out ends the run two seconds later.
  // `everyFrame` sees the world after each frame (snapshots).
  BattleReport Run(float maxSeconds, const std::function<void(const BattleScene&)>& everyFrame = {});
  // Of each unit's name, position, health and fall, in the given order, and the game time.
  static uint64_t StateHash(const std::vector<BotInfo*>& units, float seconds);
  // Back to the pools, as leaving a battle does.
  void Reset() { gc->Reset(); }

  engine::World world;
  HeadlessBattleScreens screens;
  GameController* gc = nullptr;
  Level_Manager* lm = nullptr;

  static constexpr float kFrame = 0.02f;

 private:
  const GameContent& content_;
};

}  // namespace game
