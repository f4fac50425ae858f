#pragma once
#include "engine/core/Transform.h"
#include "game/battle/BattleTypes.h"

namespace game {

// What the battle tells the screens. The screen coordinator implements it; headless runs use
// HeadlessBattleScreens. Method names are the ones the screens use.
class BattleScreens {
 public:
  virtual ~BattleScreens() = default;
  // The result sequence, called in this order by GameController::GameOver.
  virtual void GameOverBegin() = 0;
  virtual void SaveGameOver(BattleResult result) = 0;
  virtual void SetGameOver(BattleResult result) = 0;
  virtual void SetConsumablesReward(BattleResult result) = 0;
  virtual void SetConsumablesTexts() = 0;
  virtual void OpenRatePopUp(int levelIndex) = 0;
  // Pausing on focus loss; IsPauseOpen() tells whether the pause panel is already the open one.
  virtual void Pause() = 0;
  virtual bool IsPauseOpen() const = 0;
  // Cameras: ride along on a unit's head anchor; move on when that unit dies.
  virtual void PutHeadCamera(engine::Transform& anchor) = 0;
  virtual void NextCamera() = 0;
};

// What the battle asks of the level manager.
class BattleLevel {
 public:
  virtual ~BattleLevel() = default;
  virtual int levelIndex() const = 0;
  // Development battles that the controller never ends.
  virtual bool IsProfile() const = 0;
  virtual bool IsBalance() const = 0;
};

// A pool the controller empties at every battle start (the two arrow pools).
class BattlePool {
 public:
  virtual ~BattlePool() = default;
  virtual void ResetEverything() = 0;
};

}  // namespace game
