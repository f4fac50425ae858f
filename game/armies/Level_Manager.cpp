/*
 * Builds the unit pools and slot records, then turns army lists into placed units. Each spawn path
 * picks a hidden unit from its kind's pool, or clones one, then positions it, shows it and enters
 * it in the registry under its name. The enemy side is spawned first because that call creates the
 * registry; the player side adds to the same one and hands it to the battle controller. Pools,
 * parents and catalogue records share one index, KindIndex.
 */
#include "game/armies/Level_Manager.h"

#include <algorithm>
#include <string>

#include "engine/core/World.h"
#include "game/battle/GameController.h"
#include "game/battle/PlayerMovement.h"

namespace game {

void Level_Manager::Awake() {
  // A controller assigned beforehand is kept. If none is found the pointer stays null, so later
  // uses test it.
  if (!gameController)
    if (engine::GameObject* go = world().FindWithTag(tags::kGameController))
      gameController = go->GetComponent<GameController>();
}

// ---------------------------------------------------------------- start-up

void Level_Manager::CreateRoots() {
  Troops_Parent = world().CreateObject("Troops Parent");
  Bosses_Parent = world().CreateObject("Bosses Parent");
}

void Level_Manager::InstantiateArmyTroops() {
  if (engine::GameObject* root = Troops_Parent.get()) BuildPools(0, kOrdinaryKindCount, troopsNumber, *root);
}

void Level_Manager::InstantiateArmyBosses() {
  if (engine::GameObject* root = Bosses_Parent.get())
    BuildPools(kOrdinaryKindCount, kBossKindCount, bossesNumber, *root);
}

// Works on the kinds at positions first to first + count - 1, 28 to 32 for the bosses. A kind
// without a template still gets its parent object, but its pool stays empty.
void Level_Manager::BuildPools(int first, int count, int perKind, engine::GameObject& root) {
  for (int k = first; k < first + count; ++k) {
    const std::string name = std::string(ArmyName(AllKinds()[k])) + " Parent";
    parents_[k] = world().CreateObject(name, &root.transform());
  }
  // Index-major, so that clone i of every kind is made before clone i + 1 of any.
  for (int i = 0; i < perKind; ++i)
    for (int k = first; k < first + count; ++k)
      if (armyInspectors[k].GO) Clone(pools_[k], AllKinds()[k]);
}

// The kind must have a template, as GO is dereferenced unchecked. The clone is left hidden, which
// is what marks it as free to FirstAvailableArmyValue.
BotInfo& Level_Manager::Clone(Pool& values, Army kind) {
  const int k = KindIndex(kind);
  const engine::GameObject& original = *armyInspectors[k].GO;
  engine::GameObject* parent = parents_[k].get();
  engine::GameObject& unit = world().Instantiate(original, parent ? &parent->transform() : nullptr);
  // The size is read before the record is appended, so a pool's first clone ends in 0. Place uses
  // this name as the registry key, so it has to differ within the pool.
  unit.SetName(original.name() + " " + std::to_string(values.size()));
  unit.SetActive(false);
  values.emplace_back(unit);
  return values.back();
}

// Has to run before any unit is placed on a slot: until then the spacing is 0 and all slots of a
// quad fall on one point.
void Level_Manager::SetQuadValues() {
  for (QuadValues& q : PlayerQuadsValues) q.SetQuadValues(sides, offsetQuad);
  for (QuadValues& q : EnemyQuadsValues) q.SetQuadValues(sides, offsetQuad);
}

void Level_Manager::InitArmyInspectorValues() {
  for (ArmyInspector& a : armyInspectors) a.InitValues();
}

// With 5 sides each list holds 100 slots, and a slot's index is quad * 25 + column * 5 + row:
// FrontTop, column 1, row 3 is 50 + 5 + 3 = 58. ProfileArmy relies on this order.
void Level_Manager::CreateSlots() {
  engine::GameObject& root = world().CreateObject("Slots");
  auto build = [&](std::vector<ButtonArmyValues>& list, const char* side) {
    list.clear();
    for (int q = 0; q < kQuadCount; ++q)
      for (int c = 0; c < sides; ++c)
        for (int r = 0; r < sides; ++r) {
          ButtonArmyValues slot;
          slot.quadID = static_cast<QuadID>(q);
          slot.column = c;
          slot.row = r;
          const std::string name = std::string(side) + " " + QuadName(slot.quadID) + " " + std::to_string(c) +
                                   " " + std::to_string(r);
          engine::GameObject& button = world().CreateObject(name, &root.transform());
          engine::GameObject& image = world().CreateObject("ArmyImage", &button.transform());
          // A hidden picture is what makes the slot count as empty.
          image.SetActive(false);
          slot.button = button;
          slot.armyImage = image;
          list.push_back(slot);
        }
  };
  build(ButtonsPlayerValues, "Player");
  build(ButtonsEnemyValues, "Enemy");
}

// ---------------------------------------------------------------- catalogue

ArmyInspector* Level_Manager::FindArmyInspector(Army kind) {
  const int k = KindIndex(kind);
  return k < 0 ? nullptr : &armyInspectors[k];
}

void Level_Manager::SetValuesArmyInspector(const ArmyInspector& record) {
  spriteValue = record.SP;
  armyValue = record.army;
  priceValue = record.price;
}

QuadValues* Level_Manager::ReturnPlayerQuadValue(QuadID id) {
  for (QuadValues& q : PlayerQuadsValues)
    if (q.quadID == id) return &q;
  return nullptr;
}

QuadValues* Level_Manager::ReturnEnemyQuadValue(QuadID id) {
  for (QuadValues& q : EnemyQuadsValues)
    if (q.quadID == id) return &q;
  return nullptr;
}

engine::GameObject* Level_Manager::Parent(Army kind) const {
  const int k = KindIndex(kind);
  return k < 0 ? nullptr : parents_[k].get();
}

// Non-null for each of the 33 kinds, even one without a template, whose pool is then empty.
Level_Manager::Pool* Level_Manager::Values(Army kind) {
  const int k = KindIndex(kind);
  return k < 0 ? nullptr : &pools_[k];
}

// ---------------------------------------------------------------- spawning

BotInfo* Level_Manager::FirstAvailableArmyValue(Pool& values, Army tempArmy) {
  // Stays -1 for a value that is no kind. The given pool is then still searched from its start,
  // but nothing can be cloned.
  const int k = KindIndex(tempArmy);
  // Only the manager's own pools keep a place; a release since the last search starts it afresh.
  const bool own = k >= 0 && &values == &pools_[static_cast<size_t>(k)] && gameController;
  size_t i = 0;
  if (own) {
    // A changed count means some unit was released, of whichever kind, so the skipped front of
    // this pool may hold a free one again.
    if (releasesSeen_[k] != gameController->unitsReleased) {
      releasesSeen_[k] = gameController->unitsReleased;
      scanFrom_[k] = 0;
    }
    i = std::min(scanFrom_[k], values.size());
  }
  bool watched = own;  // every unit before i is in use and will report its release
  for (; i < values.size(); ++i) {
    BotInfo& info = values[i];
    engine::GameObject* go = info.gameObject.get();
    // Returns without moving scanFrom_ past this unit, so it is found again if the caller leaves
    // it hidden.
    if (go && !go->activeInHierarchy()) return &info;
    if (watched && go) {
      // In use and able to report: a live behaviour of this controller. A destroyed unit never
      // comes back, so it is passed for good.
      const PlayerMovement* pm = info.playerMovement.get();
      watched = pm && pm->isActiveAndEnabled() && pm->gameController == gameController;
    }
    // Once one busy unit cannot report its release, watched stays false and the mark stops there.
    // If units 0 to 2 report and unit 3 does not, later searches start at 3 and look at it again.
    if (watched) scanFrom_[k] = i + 1;
  }
  if (k < 0 || !armyInspectors[k].GO) return nullptr;
  return &Clone(values, tempArmy);
}

// The unit is set up and moved while still hidden, so it becomes active already on its side and in
// its place. The registry keeps a pointer to the pool's record, which is why records must not move
// as the pool grows.
void Level_Manager::Place(BotInfo& info, bool isPlayer, const engine::Vec3& at) {
  info.Setup(isPlayer);
  engine::GameObject& go = *info.gameObject;
  go.transform().SetPosition(at);
  go.SetActive(true);
  bots->Add(go.name(), &info);
}

void Level_Manager::SetArmyPiece(Army tempArmy, const QuadValues* tempQuadValues, int column, int row,
                                 bool isPlayer) {
  if (!tempQuadValues) return;  // the authored quads cover every id; nothing to place on
  const float x = tempQuadValues->ReturnPosX(column);
  const float z = tempQuadValues->ReturnPosZ(row);
  Pool* pool = Values(tempArmy);
  if (!pool) return;
  if (BotInfo* info = FirstAvailableArmyValue(*pool, tempArmy)) Place(*info, isPlayer, {x, 0.0f, z});
}

// Call this before SpawnPlayerArmy, even with an empty list; otherwise the player's units join the
// registry of the previous battle.
void Level_Manager::SpawnEnemyArmy(const std::vector<EnemyArmySetUp>& values) {
  bots = std::make_shared<BotRegistry>();
  for (const EnemyArmySetUp& e : values)
    SetArmyPiece(e.armyValue, ReturnEnemyQuadValue(e.quadID), e.column, e.row, false);
}

void Level_Manager::SpawnPlayerArmy() {
  for (const ButtonArmyValues& slot : ButtonsPlayerValues)
    if (slot.IsOccupied())
      SetArmyPiece(slot.armyValue, ReturnPlayerQuadValue(slot.quadID), slot.column, slot.row, true);
  // Handed over last, when both armies are in it. The battle is not begun here; ProfileArmy does
  // that itself.
  if (gameController) gameController->bots = bots;
}

// ---------------------------------------------------------------- enemy lists and development modes

void Level_Manager::SetEnemyArmyValues() {
  EnemyArmyValues.clear();
  for (const ButtonArmyValues& slot : ButtonsEnemyValues)
    if (slot.IsOccupied()) EnemyArmyValues.push_back({slot.armyValue, slot.quadID, slot.column, slot.row});
}

// Applies the same filter as SetEnemyArmyValues but leaves EnemyArmyValues alone.
LevelSetUp& Level_Manager::CreateLevelSetUp() {
  engine::GameObject& go = world().CreateObject("Enemy Army");
  LevelSetUp& setUp = go.AddComponent<LevelSetUp>();
  for (const ButtonArmyValues& slot : ButtonsEnemyValues)
    if (slot.IsOccupied()) setUp.ArmySetUp.push_back({slot.armyValue, slot.quadID, slot.column, slot.row});
  return setUp;
}

Army Level_Manager::SetRandomArmy() {
  if (Troops.empty()) return Army::None;  // profiling needs kinds to draw from
  return Troops[world().random().Range(0, static_cast<int>(Troops.size()))];
}

// Fills a share of the slots with random kinds and gives the enemy the same army. With 5 sides and
// a share of 0.5, n is 50, which makes 12 groups of four, or 48 units a side. A share giving fewer
// than 4 fills no slot, yet the battle still begins.
void Level_Manager::ProfileArmy() {
  const int n = static_cast<int>(armyPecernt * static_cast<float>(sides * sides * 4));
  std::vector<EnemyArmySetUp> enemies;
  if (n >= 4) {
    const int groups = n / 4;
    for (int g = 0; g < groups; ++g)
      for (int j = 0; j < 4; ++j) {
        const size_t at = static_cast<size_t>(4 * g + j);
        if (at >= ButtonsPlayerValues.size()) break;  // a share above 1 asks for slots that do not exist
        ButtonArmyValues& slot = ButtonsPlayerValues[at];
        // Spreads each group over the four quads while keeping the slot's own column and row.
        // Slots 0 to 3 all lie in BackTop, for example, but go to one quad each. The new quad
        // stays on the slot afterwards.
        slot.quadID = static_cast<QuadID>(j);
        if (engine::GameObject* image = slot.armyImage.get()) image->SetActive(true);
        slot.armyValue = SetRandomArmy();
        enemies.push_back({slot.armyValue, slot.quadID, slot.column, slot.row});
      }
  }
  SpawnEnemyArmy(enemies);
  SpawnPlayerArmy();
  if (gameController) gameController->Begin();
}

void Level_Manager::SpawnEnemyArmyBalance() {
  bots = std::make_shared<BotRegistry>();
  for (Army a : EnemyArmySetUpBalance) SetArmyPieceBalance(a, false);
}

// Runs after SpawnEnemyArmyBalance, which creates the registry, and begins the battle itself,
// unlike SpawnPlayerArmy.
void Level_Manager::SpawnPlayerArmyBalance() {
  for (Army a : ButtonsPlayerValuesBalance) SetArmyPieceBalance(a, true);
  if (gameController) {
    gameController->bots = bots;
    gameController->Begin();
  }
}

// Adds to the current registry without starting a new one or handing it to the controller.
BotInfo* Level_Manager::PlaceAt(Army kind, const engine::Vec3& at, bool isPlayer) {
  Pool* pool = Values(kind);
  BotInfo* info = pool ? FirstAvailableArmyValue(*pool, kind) : nullptr;
  if (info) Place(*info, isPlayer, at);
  return info;
}

void Level_Manager::SetArmyPieceBalance(Army tempArmy, bool isPlayer) {
  // Drawn before the kind is checked, so a kind without a pool still uses up one random number.
  const float z = world().random().Range(-20.0f, 20.0f);
  const float x = isPlayer ? -xBalance : xBalance;
  Pool* pool = Values(tempArmy);
  if (!pool) return;
  if (BotInfo* info = FirstAvailableArmyValue(*pool, tempArmy)) Place(*info, isPlayer, {x, 0.0f, z});
}

}  // namespace game
