#pragma once
#include <optional>
#include <string>
#include <vector>

#include "game/battle/BattleScreens.h"

namespace game {

// The battle runner's result sink: records what the battle told the screens, in order.
class HeadlessBattleScreens : public BattleScreens {
 public:
  void GameOverBegin() override;
  void SaveGameOver(BattleResult result) override;
  void SetGameOver(BattleResult result) override;
  void SetConsumablesReward(BattleResult result) override;
  void SetConsumablesTexts() override;
  void OpenRatePopUp(int levelIndex) override;
  void Pause() override;
  bool IsPauseOpen() const override { return paused; }
  void PutHeadCamera(engine::Transform& anchor) override;
  void NextCamera() override;

  std::vector<std::string> calls;      // e.g. "SetGameOver Win"
  std::optional<BattleResult> result;  // set by SetGameOver
  int ratePopUpLevel = -1;
  bool paused = false;
  engine::Transform* headAnchor = nullptr;
};

const char* ToString(BattleResult r);

}  // namespace game
