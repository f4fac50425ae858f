#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/battle/WalkAhead.h"
#include "tests/game/battle/BattleFixture.h"

namespace game {
namespace {

using Lines = WalkAhead::Lines;

uintptr_t FirstLine(uintptr_t block) {
  return block & ~(Lines::kLine - 1);
}
size_t LineCount(uintptr_t block) {
  return static_cast<size_t>(block & (Lines::kLine - 1)) + 1;
}

// A block is kept as its first line and a count in the low bits: a wrong count requests the wrong
// memory, and a count that overflowed would corrupt the address itself.
TEST(WalkAhead, BlocksCoverExactlyTheLinesOfTheirBytes) {
  alignas(64) static char arena[64 * 80];
  struct Case {
    const char* name;
    size_t offset, bytes;
    size_t firstLine, lines;
  };
  const Case cases[] = {
      {"OneByte", 0, 1, 0, 1},
      {"WholeLine", 64, 64, 1, 1},
      {"OneByteOver", 64, 65, 1, 2},
      {"StraddlingTwo", 60, 8, 0, 2},
      {"InsideALine", 70, 20, 1, 1},
      {"PlacementAcrossThree", 40, 120, 0, 3},
      {"LongerThanCountable", 0, 64 * 70, 0, Lines::kMaxLines},
  };
  for (const Case& c : cases) {
    Lines l;
    l.Add(arena + c.offset, c.bytes);
    ASSERT_EQ(l.blocks(), 1u) << c.name;
    EXPECT_EQ(FirstLine(l.at[0]), reinterpret_cast<uintptr_t>(arena) + c.firstLine * 64) << c.name;
    EXPECT_EQ(LineCount(l.at[0]), c.lines) << c.name;
  }
}

TEST(WalkAhead, NothingIsKeptForNullOrEmptyBlocksAndExtraBlocksAreDropped) {
  alignas(64) static char arena[64 * 16];
  Lines l;
  l.Add(nullptr, 100);
  l.Add(arena, 0);
  EXPECT_EQ(l.blocks(), 0u);
  for (size_t i = 0; i < Lines::kBlocks + 3; ++i) l.Add(arena + 64 * i);
  EXPECT_EQ(l.blocks(), Lines::kBlocks);
  EXPECT_EQ(FirstLine(l.at[Lines::kBlocks - 1]),
            reinterpret_cast<uintptr_t>(arena) + 64 * (Lines::kBlocks - 1));
}

// Each walk's record is kept whole for the next one, however many visits the walk had.
TEST(WalkAhead, AWalkBecomesTheRecordTheNextOneReadsAhead) {
  alignas(64) static char arena[64 * 32];
  auto lines = [&](size_t i) {
    Lines l;
    l.Add(arena + 64 * i);
    return l;
  };
  WalkAhead ahead;
  for (size_t i = 0; i < 20; ++i) ahead.Visit(1, lines(i));
  EXPECT_EQ(ahead.current().size(), 20u);
  EXPECT_TRUE(ahead.last().empty());
  for (size_t i = 0; i < 3; ++i) ahead.Visit(2, lines(i + 10));
  ASSERT_EQ(ahead.last().size(), 20u);
  EXPECT_EQ(ahead.last()[19].at[0], lines(19).at[0]);
  ASSERT_EQ(ahead.current().size(), 3u);
  EXPECT_EQ(ahead.current()[0].at[0], lines(10).at[0]);
  ahead.Visit(3, lines(0));
  EXPECT_EQ(ahead.last().size(), 3u);
  EXPECT_EQ(ahead.current().size(), 1u);
}

// Whether a unit hands its lines over follows the length of the walk before: a short walk's blocks
// are still in the cache, a long one's are asked for.
TEST(WalkAhead, OnlyWalksAfterALongOneAreRecorded) {
  struct Case {
    size_t minWalk, lastWalk;
    bool wanted;
  };
  const Case cases[] = {{4, 3, false}, {4, 4, true}, {4, 9, true}, {0, 0, true}, {1, 0, false}};
  for (const Case& c : cases) {
    WalkAhead ahead;
    ahead.minWalk = c.minWalk;
    for (size_t i = 0; i < c.lastWalk; ++i) ahead.Wants(1);
    EXPECT_EQ(ahead.Wants(2), c.wanted) << c.minWalk << " after " << c.lastWalk;
    EXPECT_EQ(ahead.Wants(2), c.wanted) << "the whole walk is decided by the one before";
  }
  // A long walk followed by a short one: the walk after the short one is not recorded.
  WalkAhead ahead;
  ahead.minWalk = 2;
  for (int i = 0; i < 5; ++i) ahead.Wants(1);
  EXPECT_TRUE(ahead.Wants(2));
  EXPECT_FALSE(ahead.Wants(3));
}

// Every unit hands over its lines once per decision and once per physics step, and what it hands
// over covers its behaviour's per-step fields and its placement; its body only for the physics step,
// the only one that moves it, and for a machine's crew the line with its transform's departures
// count, which that step reads to trust the turning part it keeps.
TEST(WalkAhead, EachUnitIsRecordedOncePerWalkWithItsOwnLines) {
  test::BattleFixture f;
  std::vector<PlayerMovement*> units;
  for (int i = 0; i < 3; ++i) {
    units.push_back(&f.Unit("p" + std::to_string(i), true, {float(i) * 3.0f, 0, 0}));
    units.push_back(&f.Unit("e" + std::to_string(i), false, {float(i) * 3.0f, 0, 30}, 180.0f));
  }
  units.push_back(&f.Spawn(fixtures::FixtureKind::CannonCrew, "crew", true, {9.0f, 0, 0}));
  f.gc->decideAhead.minWalk = f.gc->moveAhead.minWalk = 0;  // a battle this small is not recorded
  f.Begin();
  f.Frames(3);
  ASSERT_EQ(f.gc->decideAhead.current().size(), units.size());
  ASSERT_EQ(f.gc->moveAhead.current().size(), units.size());

  auto covers = [](const Lines& l, const void* p) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    for (uintptr_t b : l.at)
      if (b && a >= FirstLine(b) && a < FirstLine(b) + LineCount(b) * Lines::kLine) return true;
    return false;
  };
  for (const bool physics : {false, true}) {
    const std::vector<Lines>* walk = physics ? &f.gc->moveAhead.current() : &f.gc->decideAhead.current();
    for (const PlayerMovement* pm : units) {
      bool found = false;
      for (const Lines& l : *walk) {
        if (!covers(l, pm) || !covers(l, &pm->thisTR)) continue;
        found = true;
        EXPECT_TRUE(covers(l, &pm->dist));
        EXPECT_TRUE(covers(l, &pm->thisTR->localPosition()));
        EXPECT_TRUE(covers(l, &pm->thisTR->position()));
        EXPECT_EQ(covers(l, pm->thisRB), physics);
        if (pm->IsMachine()) {
          EXPECT_EQ(covers(l, pm->thisTR->departuresAddress()), physics);
        }
      }
      EXPECT_TRUE(found) << pm->gameObject().name();
    }
  }
}

}  // namespace
}  // namespace game
