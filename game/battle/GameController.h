#pragma once
#include <memory>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/battle/BattleScreens.h"
#include "game/battle/BattleTypes.h"
#include "game/battle/BotRegistry.h"
#include "game/battle/ColliderLists.h"
#include "game/battle/TargetIndex.h"
#include "game/battle/WalkAhead.h"

namespace game {

class AudioBattleManager;
class BotInfo;
class PlayerMovement;

// Runs one battle at a time over the registry the level manager hands it: starts the units, answers
// their questions, counts deaths and ends the battle two seconds after a side is wiped out.
// Found by the tag "GameController". Never adds or removes units.
class GameController : public engine::Component {
 public:
  GameController();

  void Awake() override;
  void OnApplicationPause(bool paused) override;

  // --- battle lifecycle ---
  void Begin();
  void Reset();
  void GameOver(BattleResult tempResult);
  void BotDied(bool isPlayer);

  // --- questions units ask ---
  BotInfo* GetNearestTarget(const engine::Vec3& position, const PlayerMovement* localPm) const;
  // The nearest enemy strictly beyond distLimit, else the farthest within it; never an airborne one.
  BotInfo* GetNearestTarget(const engine::Vec3& position, const PlayerMovement* localPm,
                            float distLimit) const;
  // The same two searches as plain passes over the registry: the reference the index must match.
  BotInfo* GetNearestTargetLinear(const engine::Vec3& position, const PlayerMovement* localPm) const;
  BotInfo* GetNearestTargetLinear(const engine::Vec3& position, const PlayerMovement* localPm,
                                  float distLimit) const;
  FlyPath GetFlyPath(bool isPlayer) const;
  bool HasFlyingTroop(bool isPlayer) const { return isPlayer ? hasFlyingTroop_Player : hasFlyingTroop_Enemy; }
  void SetFlying(bool isFlying, bool isPlayer);
  int GetRemainingBots(bool isPlayer) const;

  // --- ride-along camera ---
  void PutCameraOnBot(std::string_view botName);
  void RemoveHeadCameraFromBot();

  // --- offered to the content, unused by the game's own code ---
  void Win() { GameOver(BattleResult::Win); }
  void Lose() { GameOver(BattleResult::Defeat); }
  void SetupLevel(std::shared_ptr<BotRegistry> registry);
  void DisableBots();
  float GetPercentEnemiesKilled() const;

  // Scene links (set by whoever builds the scene).
  BattleScreens* ui_Manager = nullptr;
  BattleLevel* level_Manager = nullptr;
  BattlePool* poolManager_ArrowBow = nullptr;
  BattlePool* poolManager_ArrowCrossbow = nullptr;
  AudioBattleManager* audioBattleManager = nullptr;  // found by tag at creation when not set

  std::shared_ptr<BotRegistry> bots;
  engine::Vec2 maxBounds{50.0f, 50.0f};  // x is world x, y is world z
  engine::Vec2 minBounds{-50.0f, -50.0f};

  bool canPlay = false;
  bool hasFlyingTroop_Player = false;
  bool hasFlyingTroop_Enemy = false;
  int allPlayerBots = 0;
  int allEnemyBots = 0;
  int playerBotsDied = 0;
  int enemyBotsDied = 0;
  engine::Ref<PlayerMovement> lastBotCameraOnHead;

  bool useTargetIndex = true;  // off: every search is a plain pass (for comparison runs)

  // Bumped whenever a unit of this controller stops being live (hidden, below a hidden parent,
  // destroyed): a pool that skips units it saw in use can tell that one of them may be free again.
  uint32_t unitsReleased = 0;

  // The units' decision and physics walks, each unit asking for the lines of the ones after it.
  WalkAhead decideAhead, moveAhead;
  // What blasts find around them.
  ColliderLists blastLists;

  static constexpr float kEndWait = 2.0f;

 private:
  // Refreshed at most once per step (see TargetIndex::Refresh), and built anew whenever the registry
  // or who is in the air changes.
  const TargetIndex& Targets() const;
  engine::Routine AutomaticEnd(BattleResult result);
  engine::Routine DelayedEndCheck();

  mutable TargetIndex targets_;
  mutable struct {
    uint64_t frame = ~0ull;
    float fixedTime = -1;
    const BotRegistry* registry = nullptr;
    size_t size = 0;
    bool dirty = true;
  } built_;
};

}  // namespace game
