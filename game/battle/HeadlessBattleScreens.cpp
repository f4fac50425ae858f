/*
 * Records the screen calls of a battle as text instead of showing anything. Each call appends one
 * entry, so calls keeps their order, and the latest result, level, pause and camera anchor are
 * also stored for direct reading.
 */
#include "game/battle/HeadlessBattleScreens.h"

namespace game {

const char* ToString(BattleResult r) {
  switch (r) {
    case BattleResult::Win:
      return "Win";
    case BattleResult::Draw:
      return "Draw";
    case BattleResult::Defeat:
      return "Defeat";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

void HeadlessBattleScreens::GameOverBegin() {
  calls.emplace_back("GameOverBegin");
}
void HeadlessBattleScreens::SaveGameOver(BattleResult r) {
  // The result's name becomes part of the entry, as in "SaveGameOver Win", so changing ToString
  // changes the recorded text.
  calls.push_back(std::string("SaveGameOver ") + ToString(r));
}
void HeadlessBattleScreens::SetGameOver(BattleResult r) {
  calls.push_back(std::string("SetGameOver ") + ToString(r));
  result = r;
}
void HeadlessBattleScreens::SetConsumablesReward(BattleResult r) {
  calls.push_back(std::string("SetConsumablesReward ") + ToString(r));
}
void HeadlessBattleScreens::SetConsumablesTexts() {
  calls.emplace_back("SetConsumablesTexts");
}
void HeadlessBattleScreens::OpenRatePopUp(int levelIndex) {
  calls.push_back("OpenRatePopUp " + std::to_string(levelIndex));
  ratePopUpLevel = levelIndex;
}
void HeadlessBattleScreens::Pause() {
  calls.emplace_back("Pause");
  paused = true;
}
void HeadlessBattleScreens::PutHeadCamera(engine::Transform& anchor) {
  calls.emplace_back("PutHeadCamera");
  headAnchor = &anchor;
}
void HeadlessBattleScreens::NextCamera() {
  calls.emplace_back("NextCamera");
  // Leaving the ride-along view drops the anchor that PutHeadCamera stored.
  headAnchor = nullptr;
}

}  // namespace game
