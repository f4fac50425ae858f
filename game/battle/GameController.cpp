/*
 * Drives a battle from Begin through the counting of deaths to GameOver, with canPlay marking the
 * time in which a result can still be shown. The registry in bots is the shared source for
 * starting units, resetting them and searching for targets. Begin adds to the side counts, so
 * Reset has to run between two battles. Target searches go through an index that is brought up to
 * date on demand, or through linear passes over the registry when the index is switched off. Code
 * that changes which units stand or fly marks the index dirty.
 */
#include "game/battle/GameController.h"

#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/audio/AudioBattleManager.h"
#include "game/battle/BasicPoolManager.h"
#include "game/battle/BotInfo.h"
#include "game/battle/PlayerMovement.h"
#include "game/battle/WeaponRanged.h"

namespace game {

namespace {
constexpr const char* kAutomaticEnd = "AutomaticEnd";
constexpr const char* kDelayedEndCheck = "DelayedEndCheck";

// A registry entry a unit may target: alive, with a behaviour, of the other side.
const PlayerMovement* Candidate(const BotInfo* e, const PlayerMovement* localPm) {
  const PlayerMovement* pm = e ? e->playerMovement.get() : nullptr;
  // With no asking unit, living units of both sides qualify.
  if (!pm || pm->isDead || pm == localPm) return nullptr;
  if (localPm && pm->isPlayer == localPm->isPlayer) return nullptr;
  return pm;
}
}  // namespace

// Starts with an empty registry, so the loops over it work before a level hands one in.
GameController::GameController() : bots(std::make_shared<BotRegistry>()) {}

void GameController::Awake() {
  if (!audioBattleManager)
    if (engine::GameObject* go = world().FindWithTag(tags::kAudioBattleManager))
      audioBattleManager = go->GetComponent<AudioBattleManager>();
  auto pool = [this](const char* tag) -> BattlePool* {
    engine::GameObject* go = world().FindWithTag(tag);
    return go ? go->GetComponent<BasicPoolManager>() : nullptr;
  };
  if (!poolManager_ArrowBow) poolManager_ArrowBow = pool(WeaponRanged::PoolTag(RangedWeaponType::BOW));
  if (!poolManager_ArrowCrossbow)
    poolManager_ArrowCrossbow = pool(WeaponRanged::PoolTag(RangedWeaponType::CROSSBOW));
}

// The arrow pools are reset before the units begin. An entry without a behaviour is not started
// but still counts for its side.
void GameController::Begin() {
  if (poolManager_ArrowBow) poolManager_ArrowBow->ResetEverything();
  if (poolManager_ArrowCrossbow) poolManager_ArrowCrossbow->ResetEverything();
  for (BotInfo* e : *bots) {
    if (PlayerMovement* pm = e->playerMovement.get()) pm->Begin();
    (e->isPlayer ? allPlayerBots : allEnemyBots) += 1;
  }
  canPlay = true;
  built_.dirty = true;  // units were just placed
  // An empty side has no death of its own to report, so the result is settled here: 0 player units
  // against 5 enemies is a Defeat after the wait.
  const bool noPlayer = allPlayerBots == 0, noEnemy = allEnemyBots == 0;
  if (noPlayer || noEnemy) {
    const BattleResult r = noPlayer && noEnemy ? BattleResult::Draw
                           : noEnemy           ? BattleResult::Win
                                               : BattleResult::Defeat;
    StartRoutine(kAutomaticEnd, AutomaticEnd(r));
  }
}

engine::Routine GameController::AutomaticEnd(BattleResult result) {
  co_await engine::WaitForSeconds{kEndWait};
  GameOver(result);
}

void GameController::BotDied(bool isPlayer) {
  (isPlayer ? playerBotsDied : enemyBotsDied) += 1;
  if (enemyBotsDied == allEnemyBots || playerBotsDied == allPlayerBots)
    StartRoutine(kDelayedEndCheck, DelayedEndCheck());  // restarts a pending wait
}

// The counts are read again after the wait, so a late death can change the result. If the last
// enemy falls and the last player unit follows a second later, the wait starts over and ends in a
// Draw rather than a Win.
engine::Routine GameController::DelayedEndCheck() {
  co_await engine::WaitForSeconds{kEndWait};
  if (enemyBotsDied == allEnemyBots)
    GameOver(playerBotsDied == allPlayerBots ? BattleResult::Draw : BattleResult::Win);
  else if (playerBotsDied == allPlayerBots)
    GameOver(BattleResult::Defeat);
}

void GameController::GameOver(BattleResult result) {
  if (audioBattleManager) audioBattleManager->StopAudio_Battle();
  // Such levels get their battle sound stopped, but canPlay stays set and no result is shown.
  if (level_Manager && (level_Manager->IsProfile() || level_Manager->IsBalance())) return;
  // Lets only the first result through; a delayed check that fires after the end or after Reset
  // stops here.
  if (!canPlay) return;
  canPlay = false;
  const int levelIndex = level_Manager ? level_Manager->levelIndex() : 0;
  if (!ui_Manager) return;
  ui_Manager->GameOverBegin();
  ui_Manager->SaveGameOver(result);
  ui_Manager->SetGameOver(result);
  ui_Manager->SetConsumablesReward(result);
  ui_Manager->SetConsumablesTexts();
  if (result == BattleResult::Win) ui_Manager->OpenRatePopUp(levelIndex);
}

void GameController::Reset() {
  canPlay = false;
  built_.dirty = true;
  StopRoutine(kAutomaticEnd);  // the delayed end check is left to find canPlay false
  hasFlyingTroop_Player = hasFlyingTroop_Enemy = false;
  allPlayerBots = allEnemyBots = playerBotsDied = enemyBotsDied = 0;
  for (BotInfo* e : *bots) {
    // The unit is reset while its object has not yet been hidden by this loop.
    if (PlayerMovement* pm = e->playerMovement.get()) pm->ResetEverything();
    if (engine::GameObject* go = e->gameObject.get()) go->SetActive(false);
  }
}

const TargetIndex& GameController::Targets() const {
  const engine::GameClock& clock = world().time();
  // A changed registry, a changed size or the dirty flag forces a full build. Otherwise the first
  // search of a step refreshes the index and later ones reuse it. Frame and fixed time are both
  // compared because one frame can hold several fixed steps.
  if (built_.dirty || built_.registry != bots.get() || built_.size != bots->size()) {
    targets_.Build(*bots);
    built_ = {clock.frameCount(), clock.fixedTime(), bots.get(), bots->size(), false};
  } else if (built_.frame != clock.frameCount() || built_.fixedTime != clock.fixedTime()) {
    targets_.Refresh(*bots);
    built_.frame = clock.frameCount();
    built_.fixedTime = clock.fixedTime();
  }
  return targets_;
}

BotInfo* GameController::GetNearestTarget(const engine::Vec3& position, const PlayerMovement* localPm) const {
  if (!useTargetIndex || !bots) return GetNearestTargetLinear(position, localPm);
  return Targets().Nearest(position, localPm);
}

BotInfo* GameController::GetNearestTarget(const engine::Vec3& position, const PlayerMovement* localPm,
                                          float distLimit) const {
  if (!useTargetIndex || !bots) return GetNearestTargetLinear(position, localPm, distLimit);
  return Targets().NearestBeyond(position, localPm, distLimit);
}

BotInfo* GameController::GetNearestTargetLinear(const engine::Vec3& position,
                                                const PlayerMovement* localPm) const {
  float best = std::numeric_limits<float>::infinity();
  BotInfo* ground = nullptr;
  BotInfo* airborne = nullptr;
  for (BotInfo* e : *bots) {
    const PlayerMovement* pm = Candidate(e, localPm);
    if (!pm) continue;
    const float d = glm::distance(e->transform->position(), position);
    if (d < best) {
      // An airborne unit leaves best untouched, so it cannot shut out a ground unit farther away:
      // with one in the air at 3 and one on the ground at 8, the ground unit is returned.
      if (pm->currentMovementState == MovementState::START_FLYING) {
        airborne = e;
      } else {
        ground = e;
        best = d;
      }
    }
  }
  return ground ? ground : airborne;
}

BotInfo* GameController::GetNearestTargetLinear(const engine::Vec3& position, const PlayerMovement* localPm,
                                                float distLimit) const {
  BotInfo* nearBeyond = nullptr;
  float nearBeyondDist = std::numeric_limits<float>::infinity();
  BotInfo* farWithin = nullptr;
  // Below any real distance, so a unit standing exactly at the position can still be chosen.
  float farWithinDist = -1.0f;
  for (BotInfo* e : *bots) {
    const PlayerMovement* pm = Candidate(e, localPm);
    if (!pm || pm->currentMovementState == MovementState::START_FLYING) continue;
    const float d = glm::distance(e->transform->position(), position);
    // With a limit of 10 and enemies at 4, 9, 12 and 20, the one at 12 is returned; without the
    // last two, the one at 9. A unit exactly at the limit counts as within it, and of equal
    // distances the first in the registry wins.
    if (d > distLimit) {
      if (d < nearBeyondDist) nearBeyond = e, nearBeyondDist = d;
    } else if (d > farWithinDist) {
      farWithin = e, farWithinDist = d;
    }
  }
  return nearBeyond ? nearBeyond : farWithin;
}

// isPlayer is the flyer's side, and the units counted are the living ones of the other side on the
// ground. With 3 on the left and 5 on the right, 0.625 against 0.375 gives RIGHT. A tie goes LEFT,
// and x of exactly 0 counts as left.
FlyPath GameController::GetFlyPath(bool isPlayer) const {
  int n = 0, left = 0, right = 0;
  for (BotInfo* e : *bots) {
    const PlayerMovement* pm = e->playerMovement.get();
    if (!pm || pm->isDead || pm->isPlayer == isPlayer) continue;
    if (pm->currentMovementState == MovementState::START_FLYING) continue;
    ++n;
    (e->transform->position().x <= 0.0f ? left : right) += 1;
  }
  if (n == 0) return FlyPath::LEFT;
  return static_cast<float>(right) / n > static_cast<float>(left) / n ? FlyPath::RIGHT : FlyPath::LEFT;
}

void GameController::SetFlying(bool isFlying, bool isPlayer) {
  (isPlayer ? hasFlyingTroop_Player : hasFlyingTroop_Enemy) = isFlying;
  built_.dirty = true;
}

int GameController::GetRemainingBots(bool isPlayer) const {
  return isPlayer ? allPlayerBots - playerBotsDied : allEnemyBots - enemyBotsDied;
}

void GameController::PutCameraOnBot(std::string_view botName) {
  BotInfo* e = bots->Find(botName);
  PlayerMovement* pm = e ? e->playerMovement.get() : nullptr;
  if (!pm || pm->isDead || !pm->headCamera) return;
  if (ui_Manager) ui_Manager->PutHeadCamera(*pm->headCamera);
  // Cleared before the new flag is set, so picking the same unit twice leaves its flag on. A
  // failed lookup returns earlier and keeps the current camera.
  RemoveHeadCameraFromBot();
  pm->hasCameraOnHead = true;
  lastBotCameraOnHead = pm;
}

void GameController::RemoveHeadCameraFromBot() {
  if (PlayerMovement* last = lastBotCameraOnHead.get()) last->hasCameraOnHead = false;
}

void GameController::OnApplicationPause(bool paused) {
  if (paused && canPlay && ui_Manager && !ui_Manager->IsPauseOpen()) ui_Manager->Pause();
}

void GameController::SetupLevel(std::shared_ptr<BotRegistry> registry) {
  // A null registry keeps the present one, so bots is not emptied by this call.
  if (registry) bots = std::move(registry);
  built_.dirty = true;
}

void GameController::DisableBots() {
  for (BotInfo* e : *bots)
    if (engine::GameObject* go = e->gameObject.get()) go->SetActive(false);
}

// The result is a fraction, not a percentage: 3 dead of 4 gives 0.75. The divisor is counted from
// the registry, which also works before Begin has filled allEnemyBots.
float GameController::GetPercentEnemiesKilled() const {
  int enemies = 0;
  for (BotInfo* e : *bots) enemies += e->isPlayer ? 0 : 1;
  // An empty enemy side reads 0 rather than dividing by zero.
  return enemies == 0 ? 0.0f : static_cast<float>(enemyBotsDied) / static_cast<float>(enemies);
}

}  // namespace game
