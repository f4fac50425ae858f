/*
 * Drives Level_Manager through a BattleScene: the unit pools built at the start, the spawning of
 * both sides, the reuse of freed units and the development modes. The usual path is PlacePlayer
 * for the player's slots, then Start with an enemy list, after which the spawned units are read
 * from the registry in s.gc->bots. The freed-unit tests skip Start and call PlaceAt directly.
 * Every scene is built on the same loaded content.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/battle/PlayerMovement.h"
#include "game/scenes/BattleScene.h"

namespace game {
namespace {

// Loads the content on the first call and hands out the same object afterwards; it is never
// deleted. A failed load aborts the whole run, since no test here could go on without it.
const GameContent& Content() {
  static const GameContent* c = [] {
    auto* g = new GameContent();
    if (auto r = g->Load(BRANNOCH_DATA_DIR); !r) {
      std::fprintf(stderr, "%s\n", r.error.c_str());
      std::abort();
    }
    return g;
  }();
  return *c;
}

constexpr int kPool = 3;

// Fills cells column by column, five rows to a column and 25 cells to a quad. With firstColumn 2,
// the unit i = 3 gets cell 13: quad 0, column 2, row 3. Cell 25 is the first of quad 1.
std::vector<EnemyArmySetUp> Line(Army kind, int n, int firstColumn = 0) {
  std::vector<EnemyArmySetUp> out;
  for (int i = 0; i < n; ++i) {
    const int cell = firstColumn * 5 + i;
    out.push_back({kind, static_cast<QuadID>(cell / 25), (cell % 25) / 5, cell % 5});
  }
  return out;
}

TEST(LevelManagerPools, RootsParentsAndNamesAtStart) {
  BattleScene s(Content(), 1, kPool);
  ASSERT_NE(s.lm->Troops_Parent.get(), nullptr);
  EXPECT_EQ(s.lm->Troops_Parent->name(), "Troops Parent");
  EXPECT_EQ(s.lm->Bosses_Parent->name(), "Bosses Parent");
  EXPECT_EQ(s.lm->Troops_Parent->transform().children().size(), size_t(kOrdinaryKindCount));
  EXPECT_EQ(s.lm->Bosses_Parent->transform().children().size(), size_t(kBossKindCount));
  for (Army a : AllKinds()) {
    engine::GameObject* parent = s.lm->Parent(a);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->name(), std::string(ArmyName(a)) + " Parent");
    EXPECT_EQ(&parent->transform().parent()->gameObject(),
              IsBossKind(a) ? s.lm->Bosses_Parent.get() : s.lm->Troops_Parent.get());
    const Level_Manager::Pool& pool = *s.lm->Values(a);
    // The size passed to the scene counts for ordinary kinds only; boss pools take theirs from the
    // settings.
    ASSERT_EQ(pool.size(), size_t(IsBossKind(a) ? Content().settings.bossesNumber : kPool));
    for (size_t i = 0; i < pool.size(); ++i) {
      EXPECT_EQ(pool[i].gameObject->name(), std::string(ArmyName(a)) + " " + std::to_string(i));
      EXPECT_FALSE(pool[i].gameObject->activeSelf());
    }
  }
  EXPECT_EQ(s.lm->Values(Army::None), nullptr);
}

TEST(LevelManagerPools, NPlusTenPlacementsAcrossBothSidesGrowThePoolByTen) {
  BattleScene s(Content(), 1, kPool);
  // kPool + 5 enemies and 5 player troops of one kind.
  for (const EnemyArmySetUp& p : Line(Army::Knight, 5)) s.PlacePlayer(p);
  // Eight enemies and five player troops need 13 knights, and the pool holds 3. The ten missing
  // ones are appended, so their names carry on from Knight 3 to Knight 12.
  s.Start(Line(Army::Knight, kPool + 5));
  const Level_Manager::Pool& pool = *s.lm->Values(Army::Knight);
  ASSERT_EQ(pool.size(), size_t(kPool + 10));
  for (int i = kPool; i < kPool + 10; ++i)
    EXPECT_EQ(pool[i].gameObject->name(), "Knight " + std::to_string(i));
  EXPECT_EQ(s.gc->bots->size(), size_t(kPool + 10));

  // The grown units stay for the next battle, which needs no new ones.
  s.Reset();
  for (const BotInfo& b : pool) EXPECT_FALSE(b.gameObject->activeSelf());
  s.Start(Line(Army::Knight, kPool + 5));
  EXPECT_EQ(pool.size(), size_t(kPool + 10));
}

TEST(LevelManagerSpawn, EnemyFirstInRegistryOrderAndOnTheLowestIndexes) {
  BattleScene s(Content(), 1, kPool);
  s.PlacePlayer({Army::Axe, QuadID::FrontTop, 4, 0});
  s.PlacePlayer({Army::Axe, QuadID::BackBottom, 0, 4});
  s.Start({{Army::Axe, QuadID::FrontTop, 0, 0}, {Army::Boxer, QuadID::BackTop, 1, 1}});
  const auto& order = s.gc->bots->entries();
  ASSERT_EQ(order.size(), 4u);
  // Numbers count within a kind, so the first Boxer is 0 as well. The enemy side draws first and
  // takes Axe 0, which leaves Axe 1 and Axe 2 to the player.
  const char* names[] = {"Axe 0", "Boxer 0", "Axe 1", "Axe 2"};
  const bool player[] = {false, false, true, true};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(order[i]->gameObject->name(), names[i]);
    EXPECT_EQ(order[i]->isPlayer, player[i]);
    // The side is kept both in the BotInfo and in its PlayerMovement, and the two must agree.
    EXPECT_EQ(order[i]->playerMovement->isPlayer, player[i]);
  }
  // Slots stand on their quad's grid at height 0.
  const QuadValues* q = s.lm->ReturnEnemyQuadValue(QuadID::BackTop);
  const engine::Vec3 p = order[1]->transform->position();
  EXPECT_FLOAT_EQ(p.x, q->ReturnPosX(1));
  EXPECT_FLOAT_EQ(p.z, q->ReturnPosZ(1));
  EXPECT_FLOAT_EQ(p.y, 0);
  // The player's slots come in list order: BackBottom before FrontTop.
  EXPECT_LT(order[2]->transform->position().x, order[3]->transform->position().x);
  // After Start the controller and the level manager hold the same registry, not two copies.
  EXPECT_EQ(s.gc->bots, s.lm->bots);
}

// The search for a free unit starts where the last one left off; however a unit is freed, the next
// placement must still take the first free one of the pool, as a search from the start would.
struct FreeCase {
  // Used as the suffix of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture; what they need comes in
  // through the two parameters.
  void (*free)(BattleScene& s, Level_Manager::Pool& pool);
  int expected;  // index in the pool of the next placement; one past the placed ones is a new clone
};

class FreedUnits : public ::testing::TestWithParam<FreeCase> {};

TEST_P(FreedUnits, TheNextPlacementTakesTheFirstFreeUnit) {
  BattleScene s(Content(), 1, kPool);
  Level_Manager::Pool& pool = *s.lm->Values(Army::Knight);
  // Six placements: three use up the ready units and three make clones. All six are then active,
  // and the search for a free unit has moved to the end of the pool.
  for (int i = 0; i < 2 * kPool; ++i)
    ASSERT_EQ(s.lm->PlaceAt(Army::Knight, {float(i), 0, 0}, i % 2 == 0), &pool[i]);
  GetParam().free(s, pool);
  BotInfo* next = s.lm->PlaceAt(Army::Knight, {0, 0, 5}, true);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next, &pool[GetParam().expected]);
  EXPECT_TRUE(next->gameObject->activeSelf());
}

// The expected index is the lowest free one. With nothing freed that is 6, a new clone. Hiding the
// parent of the kind frees its units too, although their own active flags are untouched, so index
// 0 comes next.
INSTANTIATE_TEST_SUITE_P(
    LevelManagerSpawn, FreedUnits,
    ::testing::Values(
        FreeCase{"NoneFreedClones", [](BattleScene&, Level_Manager::Pool&) {}, 2 * kPool},
        FreeCase{"OneHidden", [](BattleScene&, Level_Manager::Pool& p) { p[2].gameObject->SetActive(false); },
                 2},
        FreeCase{"TwoHiddenTakesTheLower",
                 [](BattleScene&, Level_Manager::Pool& p) {
                   // The higher unit is hidden first, so the later hiding of unit 1 has to move
                   // the start of the search further back.
                   p[4].gameObject->SetActive(false);
                   p[1].gameObject->SetActive(false);
                 },
                 1},
        FreeCase{"KindParentHidden",
                 [](BattleScene& s, Level_Manager::Pool&) { s.lm->Parent(Army::Knight)->SetActive(false); },
                 0},
        FreeCase{"BattleReset",
                 [](BattleScene& s, Level_Manager::Pool&) {
                   // These units were placed without Start, so the controller has to be given the
                   // registry before its Reset can reach them.
                   s.gc->bots = s.lm->bots;
                   s.gc->Reset();
                 },
                 0},
        FreeCase{"HiddenWhileItsBehaviourIsOff",
                 [](BattleScene& s, Level_Manager::Pool& p) {
                   // The placement in between finds unit 3 still active and takes index 6. Unit 3
                   // is hidden only then, with its PlayerMovement already off, and must still be
                   // found.
                   p[3].playerMovement->SetEnabled(false);
                   s.lm->PlaceAt(Army::Knight, {0, 0, 9}, false);  // a search passes it while it is off
                   p[3].gameObject->SetActive(false);
                 },
                 3},
        FreeCase{"HiddenAfterItsBehaviourWasDestroyed",
                 [](BattleScene& s, Level_Manager::Pool& p) {
                   s.world.Destroy(*p[3].playerMovement);
                   // The flush carries out the pending destruction, so the next placement already
                   // meets a unit without its PlayerMovement.
                   s.world.FlushDestroyed();
                   s.lm->PlaceAt(Army::Knight, {0, 0, 9}, false);
                   p[3].gameObject->SetActive(false);
                 },
                 3}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(LevelManagerSpawn, NoneAndNoQuadPlaceNothing) {
  BattleScene s(Content(), 1, kPool);
  s.PlacePlayer({Army::None, QuadID::FrontTop, 0, 0});  // occupied, but no kind
  s.Start({{Army::None, QuadID::FrontTop, 0, 0}, {static_cast<Army>(77), QuadID::FrontTop, 1, 0}});
  EXPECT_TRUE(s.gc->bots->empty());
}

TEST(LevelManagerSpawn, AnEmptyEnemyListEndsTheBattleAtOnce) {
  BattleScene s(Content(), 1, kPool);
  s.PlacePlayer({Army::Knight, QuadID::FrontTop, 4, 2});
  s.Start({});
  const BattleReport r = s.Run(60);
  EXPECT_EQ(r.result, "Win");
  // With no enemy there is no fighting time, so the report shows just the closing wait.
  EXPECT_NEAR(r.seconds, GameController::kEndWait, 0.05);
  EXPECT_EQ(r.enemyPlaced, 0);
  EXPECT_EQ(r.playerAlive, 1);
}

TEST(LevelManagerDevelopment, ProfilingFillsWholeGroupsOfFourMirrored) {
  struct Case {
    float percent;
    int perSide;
  };
  // A side has 100 slots and the share is cut down to whole groups of four: 0.5 gives 50, which
  // holds 12 groups, so 48. At 0.03 the 3 troops make no group and nobody is placed.
  for (const Case c : {Case{0.5f, 48}, Case{0.1f, 8}, Case{0.03f, 0}, Case{1.0f, 100}}) {
    BattleScene s(Content(), 5, 0);
    s.lm->armyPecernt = c.percent;
    s.StartProfile();
    int players = 0, enemies = 0;
    for (const BotInfo* b : *s.gc->bots) (b->isPlayer ? players : enemies) += 1;
    EXPECT_EQ(players, c.perSide) << c.percent;
    EXPECT_EQ(enemies, c.perSide) << c.percent;
    EXPECT_TRUE(s.gc->canPlay || c.perSide == 0);
    for (int i = 0; i < c.perSide; ++i) {
      const ButtonArmyValues& slot = s.lm->ButtonsPlayerValues[i];
      // Consecutive slots go round the four quads, so a whole group puts one troop in each and the
      // quads stay equally filled.
      EXPECT_EQ(slot.quadID, static_cast<QuadID>(i % 4));
      EXPECT_TRUE(slot.IsOccupied());
    }
    // Troop for troop: the enemy list is the player's slots, spawned first.
    const auto& order = s.gc->bots->entries();
    // Enemies fill the first perSide entries and players the next. Names are compared up to the
    // space because the numbers differ: both sides draw from one pool.
    for (int i = 0; i < c.perSide; ++i) {
      const std::string e = order[i]->gameObject->name(), p = order[c.perSide + i]->gameObject->name();
      EXPECT_EQ(e.substr(0, e.find(' ')), p.substr(0, p.find(' ')));
    }
  }
}

TEST(LevelManagerDevelopment, BalanceLinesFaceEachOtherWithinTwentyOfTheMiddle) {
  BattleScene s(Content(), 9, kPool);
  s.lm->ButtonsPlayerValuesBalance = {Army::Knight, Army::Knight, Army::None, Army::Giant};
  s.lm->EnemyArmySetUpBalance = {Army::Axe, Army::Axe, Army::Axe};
  s.lm->xBalance = 18;
  s.StartBalance();
  int players = 0, enemies = 0;
  for (const BotInfo* b : *s.gc->bots) {
    const engine::Vec3 p = b->transform->position();
    EXPECT_FLOAT_EQ(p.x, b->isPlayer ? -18.0f : 18.0f);
    EXPECT_LE(std::abs(p.z), 20.0f);
    (b->isPlayer ? players : enemies) += 1;
  }
  EXPECT_EQ(players, 3);  // None places nothing
  EXPECT_EQ(enemies, 3);
  EXPECT_TRUE(s.gc->canPlay);
  // The controller never ends a development battle; the runner does once a side is gone.
  const BattleReport r = s.Run(300);
  // Unfinished would mean that the 300 seconds ran out with both sides still standing.
  EXPECT_NE(r.result, "Unfinished");
  EXPECT_FALSE(s.screens.result.has_value());
}

TEST(LevelManagerDevelopment, EnemyListAndLevelSetUpComeFromTheOccupiedRedSlots) {
  BattleScene s(Content(), 1, 0);
  auto occupy = [&](size_t i, Army a) {
    s.lm->ButtonsEnemyValues[i].armyValue = a;
    s.lm->ButtonsEnemyValues[i].armyImage->SetActive(true);
  };
  // Occupied out of order on purpose: the list must follow the slot index, not the order of
  // filling. Slot 3 is column 0, row 3, and slot 7 is column 1, row 2.
  occupy(7, Army::Knight);
  occupy(3, Army::Guard);
  s.lm->ButtonsEnemyValues[5].armyValue = Army::Axe;  // a kind without its picture is no troop
  s.lm->SetEnemyArmyValues();
  const std::vector<EnemyArmySetUp> want = {{Army::Guard, QuadID::BackTop, 0, 3},
                                            {Army::Knight, QuadID::BackTop, 1, 2}};
  EXPECT_EQ(s.lm->EnemyArmyValues, want);
  LevelSetUp& a = s.lm->CreateLevelSetUp();
  LevelSetUp& b = s.lm->CreateLevelSetUp();
  // Each call makes an object of its own, and the first stays valid after the second is made.
  EXPECT_NE(&a, &b);
  EXPECT_EQ(a.gameObject().name(), "Enemy Army");
  EXPECT_EQ(a.ArmySetUp, want);
}

}  // namespace
}  // namespace game
