/*
 * Checks that finding a unit's record through its object gives the same answer as finding it by
 * the object's current name. Each case in a table builds a fresh battle, brings the object, its
 * behaviour and the registry out of step in some way, and returns the object with the record
 * expected. One loop then compares FindObject with Find, and also with that expected record, so
 * that a mistake shared by both look-ups still shows.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "game/battle/BotRegistry.h"
#include "tests/game/battle/BattleFixture.h"

namespace game {
namespace {

// Collisions find the other unit's record through its object; whatever the object, it must be the
// record its name finds, as the name look-up alone would give.
TEST(BotRegistry, FindingByObjectIsFindingByItsName) {
  // The pointers arrange returns belong to the battle it was given, so they hold only while that
  // fixture lives.
  struct Case {
    const char* name;
    // Sets up the battle and returns the object to look up and the record expected (null: none).
    std::function<std::pair<engine::GameObject*, BotInfo*>(test::BattleFixture&)> arrange;
  };
  const Case cases[] = {
      {"AUnitsOwnObject",
       [](test::BattleFixture& f) {
         f.Unit("a", true, {0, 0, 0});
         PlayerMovement& b = f.Unit("b", false, {5, 0, 0});
         return std::pair{&b.gameObject(), f.Info("b")};
       }},
      {"RenamedAfterItWasRegistered",
       [](test::BattleFixture& f) {
         PlayerMovement& a = f.Unit("a", true, {0, 0, 0});
         a.gameObject().SetName("a2");
         // The record was filed under "a" and renaming the object does not file it again, so "a2"
         // finds nothing.
         return std::pair{&a.gameObject(), static_cast<BotInfo*>(nullptr)};
       }},
      {"RenamedToAnotherUnitsName",
       [](test::BattleFixture& f) {
         PlayerMovement& a = f.Unit("a", true, {0, 0, 0});
         f.Unit("b", false, {5, 0, 0});
         a.gameObject().SetName("b");
         // The object's behaviour belongs to a, but its name now decides: b's record is expected.
         return std::pair{&a.gameObject(), f.Info("b")};
       }},
      {"AnObjectWithoutBehaviourNamedAfterAUnit",
       [](test::BattleFixture& f) {
         f.Unit("a", true, {0, 0, 0});
         engine::GameObject& shield = f.world.CreateObject("a");
         return std::pair{&shield, f.Info("a")};
       }},
      {"ASecondUnitUnderATakenName",
       [](test::BattleFixture& f) {
         f.Unit("a", true, {0, 0, 0});
         PlayerMovement& twin = f.Unit("a", false, {5, 0, 0});  // refused: the first record stays
         // The case needs the twin to point at some other record; otherwise following that pointer
         // would give the right answer by luck.
         EXPECT_NE(twin.playerBotInfo, f.Info("a"));
         return std::pair{&twin.gameObject(), f.Info("a")};
       }},
      {"RegisteredInAnotherRegistryLast",
       [](test::BattleFixture& f) {
         PlayerMovement& a = f.Unit("a", true, {0, 0, 0});
         BotRegistry other;
         other.Add("elsewhere", a.playerBotInfo);
         return std::pair{&a.gameObject(), f.Info("a")};
       }},
      {"ClearedAndNotAddedAgain",
       [](test::BattleFixture& f) {
         PlayerMovement& a = f.Unit("a", true, {0, 0, 0});
         f.gc->bots->Clear();
         return std::pair{&a.gameObject(), static_cast<BotInfo*>(nullptr)};
       }},
      {"ClearedAndAddedUnderAnotherName",
       [](test::BattleFixture& f) {
         PlayerMovement& a = f.Unit("a", true, {0, 0, 0});
         BotInfo* info = a.playerBotInfo;
         f.gc->bots->Clear();
         // The record is registered again, but under "x", while its object is still named "a".
         f.gc->bots->Add("x", info);
         return std::pair{&a.gameObject(), static_cast<BotInfo*>(nullptr)};
       }},
      {"ItsBehaviourPointsAtACopyOfItsRecord",
       [](test::BattleFixture& f) {
         PlayerMovement& a = f.Unit("a", true, {0, 0, 0});
         // Growing a deque at its end leaves its elements where they are, so the registered
         // pointer stays valid.
         f.infos.push_back(f.infos.back());  // the copy was never registered
         a.playerBotInfo = &f.infos.back();
         return std::pair{&a.gameObject(), f.Info("a")};
       }},
      {"AddedToACopyOfTheRegistryOnly",
       [](test::BattleFixture& f) {
         f.Unit("a", true, {0, 0, 0});
         auto original = f.gc->bots;
         // Unit registers through gc->bots, so c goes into the copy; the original is put back
         // before the look-up and must not know c.
         f.gc->bots = std::make_shared<BotRegistry>(*original);
         PlayerMovement& c = f.Unit("c", false, {5, 0, 0});  // into the copy
         f.gc->bots = original;
         return std::pair{&c.gameObject(), static_cast<BotInfo*>(nullptr)};
       }},
  };
  for (const Case& c : cases) {
    test::BattleFixture f;
    auto [go, expected] = c.arrange(f);
    ASSERT_NE(go, nullptr) << c.name;
    EXPECT_EQ(f.gc->bots->FindObject(*go), f.gc->bots->Find(go->name())) << c.name;
    EXPECT_EQ(f.gc->bots->FindObject(*go), expected) << c.name;
  }
}

}  // namespace
}  // namespace game
