#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/game/battle/BattleFixture.h"

namespace game::test {
namespace {

// Random registries (dead units, flyers, ties on a coarse lattice, one side sometimes empty), asked
// from random places by random askers: the index must give exactly what the plain passes give.
TEST(TargetIndex, MatchesThePlainPassesOnRandomRegistries) {
  std::mt19937 rng(20261223);
  auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int compared = 0, nonNull = 0;
  for (int round = 0; round < 60; ++round) {
    BattleFixture f;
    const int n = uni(0, 120);
    const int emptySide = uni(0, 3);              // 0: none, 1: players, 2: enemies, 3: none
    const float cell = round % 2 ? 1.0f : 0.37f;  // whole lattice steps give many exact ties
    std::vector<PlayerMovement*> units;
    for (int i = 0; i < n; ++i) {
      bool isPlayer = uni(0, 1) == 1;
      if (emptySide == 1) isPlayer = false;
      if (emptySide == 2) isPlayer = true;
      const engine::Vec3 p{float(uni(-30, 30)) * cell, 0, float(uni(-30, 30)) * cell};
      units.push_back(&f.Unit(std::string("u").append(std::to_string(i)), isPlayer, p, 0,
                              [](PlayerMovement& pm) { pm.stay = true; }));
    }
    for (PlayerMovement* pm : units) {
      const int r = uni(0, 9);
      if (r == 0) pm->isDead = true;
      if (r == 1) pm->currentMovementState = MovementState::START_FLYING;
    }
    auto compare = [&](const char* when) {
      for (int q = 0; q < 40; ++q) {
        const engine::Vec3 at{float(uni(-40, 40)) * cell, 0, float(uni(-40, 40)) * cell};
        const PlayerMovement* asker = units.empty() || uni(0, 5) == 0 ? nullptr : units[uni(0, n - 1)];
        const float limit = float(uni(0, 30)) * cell;
        BotInfo* lin = f.gc->GetNearestTargetLinear(at, asker);
        ASSERT_EQ(f.gc->GetNearestTarget(at, asker), lin) << when << " round " << round << " query " << q;
        ASSERT_EQ(f.gc->GetNearestTarget(at, asker, limit), f.gc->GetNearestTargetLinear(at, asker, limit))
            << when << " round " << round << " query " << q << " limit " << limit;
        ++compared;
        nonNull += lin != nullptr;
      }
    };
    compare("built");
    // Within the same step: deaths, take-offs and landings the index must see without a rebuild.
    for (PlayerMovement* pm : units) {
      const int r = uni(0, 14);
      if (r == 0) pm->isDead = true;
      if (r == 1) pm->currentMovementState = MovementState::START_FLYING;
      if (r == 2 && pm->currentMovementState == MovementState::START_FLYING)
        pm->currentMovementState = MovementState::IDLE;
    }
    compare("after changes");
    // Later steps: units move and fall, and some come back (which a battle never does): whether the
    // index refits its tree or builds a new one, it still answers as the plain passes.
    for (uint32_t step = 0; step < TargetIndex::kRefits * 2 + 1; ++step) {
      for (PlayerMovement* pm : units) {
        const int r = uni(0, 9);
        if (r <= 2) pm->transform().SetPosition({float(uni(-30, 30)) * cell, 0, float(uni(-30, 30)) * cell});
        if (r == 3) pm->isDead = true;
        if (r == 4 && round % 3 == 0) pm->isDead = false;
      }
      f.Frames(1);
      compare("stepped");
    }
  }
  EXPECT_GT(nonNull, compared / 2) << "the cases must mostly find someone";
}

// A side wiped out: its enemies ask again and again in the same step, each asking side on its own,
// and later a unit of it may stand again (in the tree, dead at the build, in the air, or a newcomer).
// Every answer must be the plain passes' answer.
TEST(TargetIndex, ASideWipedOutIsAnsweredAsThePlainPassesUntilOneStandsAgain) {
  enum class Back { Nobody, InTree, DeadAtBuild, Airborne, Joins };
  struct Case {
    const char* name;
    bool wipedPlayers;
    Back back;
  };
  const Case cases[] = {
      {"enemies gone for good", false, Back::Nobody},
      {"players gone for good", true, Back::Nobody},
      {"an enemy stands again", false, Back::InTree},
      {"a player stands again", true, Back::InTree},
      {"one dead at the build", false, Back::DeadAtBuild},
      {"one back in the air", true, Back::Airborne},
      {"a newcomer joins", false, Back::Joins},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleFixture f;
    std::vector<PlayerMovement*> wiped, others;
    for (int i = 0; i < 6; ++i)
      for (const bool isPlayer : {true, false}) {
        PlayerMovement& pm = f.Unit(std::string(isPlayer ? "p" : "e").append(std::to_string(i)), isPlayer,
                                    {float(i) * 2.0f, 0, isPlayer ? 0.0f : 12.0f}, 0,
                                    [](PlayerMovement& u) { u.stay = true; });
        (isPlayer == c.wipedPlayers ? wiped : others).push_back(&pm);
      }
    PlayerMovement* comeback = wiped[2];
    if (c.back == Back::DeadAtBuild) comeback->isDead = true;
    auto compare = [&](const char* when) {
      std::vector<const PlayerMovement*> askers{nullptr, wiped[0], others[0], others[3]};
      for (int round = 0; round < 2; ++round)  // the second round asks what the first already asked
        for (const PlayerMovement* asker : askers)
          for (const engine::Vec3 at : {engine::Vec3{0, 0, 0}, engine::Vec3{9, 0, 20}})
            for (const float limit : {0.0f, 5.0f, 100.0f}) {
              ASSERT_EQ(f.gc->GetNearestTarget(at, asker), f.gc->GetNearestTargetLinear(at, asker)) << when;
              ASSERT_EQ(f.gc->GetNearestTarget(at, asker, limit),
                        f.gc->GetNearestTargetLinear(at, asker, limit))
                  << when << " limit " << limit;
            }
    };
    compare("all standing");
    for (PlayerMovement* pm : wiped) pm->isDead = true;
    compare("wiped out within the step");
    EXPECT_EQ(f.gc->GetNearestTarget({0, 0, 0}, others[1]), nullptr);
    ASSERT_NE(f.gc->GetNearestTarget({0, 0, 0}, wiped[1]), nullptr) << "the other side still has enemies";
    if (c.back == Back::Joins) {
      // Joining changes the registry: the next answer comes from a new build, in the same step.
      f.Unit("newcomer", c.wipedPlayers, {3, 0, 12}, 0, [](PlayerMovement& u) { u.stay = true; });
      compare("a newcomer in the same step");
      EXPECT_NE(f.gc->GetNearestTarget({0, 0, 0}, others[1]), nullptr);
    } else if (c.back != Back::Nobody) {
      comeback->isDead = false;
    }
    if (c.back == Back::Airborne) comeback->currentMovementState = MovementState::START_FLYING;
    f.Frames(1);
    compare("a step later");
    EXPECT_EQ(f.gc->GetNearestTarget({0, 0, 0}, others[1]) != nullptr, c.back != Back::Nobody);
  }
}

// 24 standing units, the two sides alternating, on a 3 m lattice six wide: full of ties.
std::vector<PlayerMovement*> Lattice(BattleFixture& f) {
  std::vector<PlayerMovement*> units;
  for (int i = 0; i < 24; ++i)
    units.push_back(&f.Unit(std::string("u").append(std::to_string(i)), i % 2 == 0,
                            {float(i % 6) * 3.0f, 0, float(i / 6) * 3.0f}, 0,
                            [](PlayerMovement& u) { u.stay = true; }));
  return units;
}

// Between steps a record's handles may come to name something else, or what they named may go,
// and unrelated objects may come and go around them: every later answer is still the plain passes'.
TEST(TargetIndex, RecordsWhoseHandlesChangeAreReadAfresh) {
  enum class Change { SwapPlacements, FollowAnotherObject, AnotherObjectGoes, OwnObjectGoes };
  const struct {
    const char* name;
    Change change;
  } cases[] = {
      {"two records swap placements", Change::SwapPlacements},
      {"a record follows a new object", Change::FollowAnotherObject},
      {"an unrelated object goes, one is made", Change::AnotherObjectGoes},
      {"a unit's object goes", Change::OwnObjectGoes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BattleFixture f;
    std::vector<PlayerMovement*> units = Lattice(f);
    engine::GameObject& spare = f.world.CreateObject("spare");
    auto compare = [&](const char* when) {
      for (int x = -2; x <= 6; ++x)
        for (int z = -2; z <= 4; ++z)
          for (const PlayerMovement* asker : {units[0], units[1]}) {
            const engine::Vec3 at{float(x) * 3.1f, 0, float(z) * 3.1f};
            ASSERT_EQ(f.gc->GetNearestTarget(at, asker), f.gc->GetNearestTargetLinear(at, asker))
                << when << " at " << x << "," << z;
            ASSERT_EQ(f.gc->GetNearestTarget(at, asker, 4.0f), f.gc->GetNearestTargetLinear(at, asker, 4.0f))
                << when << " at " << x << "," << z;
          }
    };
    compare("built");
    f.Frames(1);
    compare("refitted");
    BotInfo& a = f.infos[3];  // a player far from the enemy at the other corner
    BotInfo& b = f.infos[20];
    switch (c.change) {
      case Change::SwapPlacements:
        std::swap(a.transform, b.transform);
        break;
      case Change::FollowAnotherObject:
        spare.transform().SetPosition({40, 0, 40});
        a.transform = spare.transform();
        break;
      case Change::AnotherObjectGoes:
        f.world.Destroy(spare);
        f.world.CreateObject("newer");
        units[5]->transform().SetPosition({-9, 0, -9});
        break;
      case Change::OwnObjectGoes:
        f.world.Destroy(units[7]->gameObject());
        units[9]->transform().SetPosition({25, 0, 0});
        break;
    }
    f.Frames(1);
    compare("changed");
    f.Frames(1);
    compare("a step later");
  }
}

// The registry emptied and filled again with the same records in the opposite order, between steps:
// same size, same records, so only the records' places tell that the tree is out of date, and on a
// lattice full of ties the first in registry order wins. Every answer must be the plain passes'.
TEST(TargetIndex, ARegistryFilledAnewInAnotherOrderIsReadAfresh) {
  BattleFixture f;
  std::vector<PlayerMovement*> units = Lattice(f);
  auto compare = [&](const char* when) {
    for (int x = -2; x <= 12; ++x)
      for (int z = -2; z <= 8; ++z)
        for (const PlayerMovement* asker : {units[0], units[1], static_cast<PlayerMovement*>(nullptr)}) {
          const engine::Vec3 at{float(x) * 1.5f, 0, float(z) * 1.5f};
          BotInfo* lin = f.gc->GetNearestTargetLinear(at, asker);
          ASSERT_EQ(f.gc->GetNearestTarget(at, asker), lin) << when << " at " << x << "," << z;
          ASSERT_EQ(f.gc->GetNearestTarget(at, asker, 4.0f), f.gc->GetNearestTargetLinear(at, asker, 4.0f))
              << when << " at " << x << "," << z;
        }
  };
  compare("built");
  f.Frames(1);
  compare("refitted");
  f.gc->bots->Clear();
  for (int i = 23; i >= 0; --i) f.gc->bots->Add(std::string("u").append(std::to_string(i)), &f.infos[i]);
  ASSERT_EQ(f.gc->bots->size(), units.size());
  f.Frames(1);
  compare("filled anew");
}

TEST(TargetIndex, AFarArmyIsFound) {
  BattleFixture f;
  for (int i = 0; i < 50; ++i)
    f.Unit(std::string("p").append(std::to_string(i)), true, {float(i % 10), 0, float(i / 10)});
  f.Unit("far", false, {0, 0, 5000});
  EXPECT_EQ(f.gc->GetNearestTarget({0, 0, 0}, f.Info("p0")->playerMovement.get()), f.Info("far"));
}

}  // namespace
}  // namespace game::test
