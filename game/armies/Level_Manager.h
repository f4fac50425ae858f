#pragma once
#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/armies/ArmyInspector.h"
#include "game/armies/ArmyTypes.h"
#include "game/armies/ButtonArmyValues.h"
#include "game/armies/EnemyArmySetUp.h"
#include "game/armies/LevelDesignValues.h"
#include "game/armies/LevelValues.h"
#include "game/armies/QuadValues.h"
#include "game/battle/BattleScreens.h"
#include "game/battle/BotInfo.h"
#include "game/battle/BotRegistry.h"

namespace game {

class GameController;

// Owns the troop catalogue, the quads and slots, the per-kind unit pools and the unit registry of the
// coming battle, and spawns both armies into it. Found by the tag "Level_Manager".
//
// The per-kind parents and pools ("Knight_Parent", "Knight_Values", ...) are kept in arrays in Army
// order and reached through Parent(kind) and Values(kind).
class Level_Manager : public engine::Component, public BattleLevel {
 public:
  using Pool = std::deque<BotInfo>;  // records keep their address as the pool grows

  void Awake() override;

  // --- start-up, in this order ---
  // "Troops Parent" and "Bosses Parent", top-level and shown.
  void CreateRoots();
  void InstantiateArmyTroops();
  void InstantiateArmyBosses();
  // Quad geometry of both sides from their ground patches.
  void SetQuadValues();
  void InitArmyInspectorValues();
  // The slot records of both halves, as the setup screen creates them: quads BackTop, BackBottom,
  // FrontTop, FrontBottom; within a quad column by column, rows in order. Pictures hidden.
  void CreateSlots();

  // --- catalogue ---
  ArmyInspector* FindArmyInspector(Army kind);  // exact match over the 33 kinds, else null
  void SetValuesArmyInspector(const ArmyInspector& record);
  QuadValues* ReturnPlayerQuadValue(QuadID id);
  QuadValues* ReturnEnemyQuadValue(QuadID id);
  engine::GameObject* Parent(Army kind) const;
  Pool* Values(Army kind);

  // --- spawning ---
  // The first hidden unit of the pool, or a new clone named after the pool's size.
  BotInfo* FirstAvailableArmyValue(Pool& values, Army tempArmy);
  // Places one unit on a slot; a kind that is no troop kind or a missing quad places nothing.
  void SetArmyPiece(Army tempArmy, const QuadValues* tempQuadValues, int column, int row, bool isPlayer);
  // Starts a new registry and places the enemy army in list order.
  void SpawnEnemyArmy(const std::vector<EnemyArmySetUp>& values);
  // Places the occupied player slots in list order and hands the registry to the battle controller.
  void SpawnPlayerArmy();

  // --- enemy lists and development modes ---
  void SetEnemyArmyValues();
  // A new top-level "Enemy Army" object whose LevelSetUp holds the occupied red slots.
  LevelSetUp& CreateLevelSetUp();
  void ProfileArmy();
  Army SetRandomArmy();
  void SpawnEnemyArmyBalance();
  void SpawnPlayerArmyBalance();
  void SetArmyPieceBalance(Army tempArmy, bool isPlayer);
  // A unit of a kind from its pool at any place of the field (large test battles); null when the kind
  // has no template.
  BotInfo* PlaceAt(Army kind, const engine::Vec3& at, bool isPlayer);

  // --- BattleLevel ---
  int levelIndex() const override { return levelIndex_; }
  void SetLevelIndex(int index) { levelIndex_ = index; }
  bool IsProfile() const override { return isProfile_; }
  bool IsBalance() const override { return isBalance_; }
  void SetProfile(bool on) { isProfile_ = on; }
  void SetBalance(bool on) { isBalance_ = on; }

  // ---------------------------------------------------------------- catalogue (authored)
  std::array<ArmyInspector, kKindCount> armyInspectors;  // in Army order
  std::vector<LevelValues> LevelsValues;
  std::vector<LevelDesignValues> LevelsDesignValues;
  std::vector<QuadValues> PlayerQuadsValues, EnemyQuadsValues;
  std::vector<ButtonArmyValues> ButtonsPlayerValues, ButtonsEnemyValues;

  int sides = 5;
  float offsetQuad = 1.0f;
  float offsetButtons = 4.0f;
  int troopsNumber = 10;
  int bossesNumber = 1;
  int userAvailableGold = 5000;
  int enemyAvailableGold = 5000;
  LevelDesign customDesign = LevelDesign::Ruins;
  LevelDesign multiplayerDesign = LevelDesign::Ruins;
  LevelDesign CreateDesign = LevelDesign::Ruins;

  // Development modes.
  bool CreateLevels = false;
  std::vector<Army> Troops;
  float armyPecernt = 0.5f;
  float xBalance = 20.0f;
  std::vector<Army> ButtonsPlayerValuesBalance;
  std::vector<Army> EnemyArmySetUpBalance;

  // ---------------------------------------------------------------- state
  std::vector<EnemyArmySetUp> EnemyArmyValues;
  std::shared_ptr<BotRegistry> bots = std::make_shared<BotRegistry>();
  GameController* gameController = nullptr;  // found by tag at creation when not set
  engine::Ref<engine::GameObject> Troops_Parent, Bosses_Parent;

  // The current setup-screen selection.
  std::string spriteValue;
  Army armyValue = Army::Boxer;
  int priceValue = 0;

 private:
  void BuildPools(int first, int count, int perKind, engine::GameObject& root);
  BotInfo& Clone(Pool& values, Army kind);
  void Place(BotInfo& info, bool isPlayer, const engine::Vec3& at);

  std::array<engine::Ref<engine::GameObject>, kKindCount> parents_;
  std::array<Pool, kKindCount> pools_;
  // Per pool: the units before scanFrom_ were in use when last looked at, and each of them tells the
  // controller when it is released; so while the controller's count stays at releasesSeen_ they are
  // still in use and the search for a free unit starts at scanFrom_.
  std::array<size_t, kKindCount> scanFrom_{};
  std::array<uint32_t, kKindCount> releasesSeen_{};
  int levelIndex_ = 0;
  bool isProfile_ = false;
  bool isBalance_ = false;
};

}  // namespace game
