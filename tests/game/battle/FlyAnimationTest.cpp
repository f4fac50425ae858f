/*
 * Checks the arithmetic behind a flight without a world or a battle: the quadrant a take-off lies
 * in, the way points that follow from quadrant and side, and the time their distance takes.
 */
#include <gtest/gtest.h>

#include "game/battle/FlyAnimation.h"

namespace game {
namespace {

TEST(Flight, QuadrantOfTheTakeOffPosition) {
  EXPECT_EQ(FlyAnimation::FindMyLoc({0, 0, 0}), MyLocation::BOT_LEFT) << "x = 0 is left, z = 0 is bottom";
  EXPECT_EQ(FlyAnimation::FindMyLoc({1, 0, 1}), MyLocation::TOP_RIGHT);
  EXPECT_EQ(FlyAnimation::FindMyLoc({-1, 0, 1}), MyLocation::TOP_LEFT);
  EXPECT_EQ(FlyAnimation::FindMyLoc({1, 0, -1}), MyLocation::BOT_RIGHT);
}

TEST(Flight, WayPointsReachTheFlightExtentOnTheChosenSideAndLastAtLeastTenSeconds) {
  const engine::Vec3 start{3, 0, -4};
  for (FlyPath path : {FlyPath::LEFT, FlyPath::RIGHT})
    for (int loc = 0; loc < 4; ++loc) {
      // 20, 5 and 15 are the extent in x, the height and the extent in z; both sides with all four
      // quadrants give eight paths.
      const auto p = FlyAnimation::SetupStartingPoints(path, static_cast<MyLocation>(loc), 20, 5, 15, start);
      float farX = 0;
      bool top = false, bottom = false;
      for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(p[i].y, 5);
        // Keeps the sign of the farthest x, so that a path on the wrong side fails below.
        farX = std::abs(p[i].x) > std::abs(farX) ? p[i].x : farX;
        top |= p[i].z == 15;
        bottom |= p[i].z == -15;
        EXPECT_TRUE(p[i].x == 0 || (path == FlyPath::LEFT ? p[i].x < 0 : p[i].x > 0));
      }
      EXPECT_FLOAT_EQ(farX, path == FlyPath::LEFT ? -20 : 20);
      EXPECT_TRUE(top && bottom);
      EXPECT_EQ(p[3], start);
      EXPECT_GE(FlyAnimation::GetTimeFromDistance(p), 10.0f);
    }
  // A row of the table, exactly.
  const auto r = FlyAnimation::SetupStartingPoints(FlyPath::RIGHT, MyLocation::BOT_LEFT, 20, 5, 15, start);
  EXPECT_EQ(r[0], engine::Vec3(20, 5, -15));
  EXPECT_EQ(r[1], engine::Vec3(20, 5, 15));
  EXPECT_EQ(r[2], engine::Vec3(0, 5, 15));
}

TEST(Flight, TimeIsTheDistanceOverSevenAndAHalf) {
  // The legs are 100 + 50 + 100 = 250; closing the loop back to the first point would make 300.
  const std::array<engine::Vec3, 4> longWay{engine::Vec3(0, 0, 0), {100, 0, 0}, {100, 0, 50}, {0, 0, 50}};
  EXPECT_FLOAT_EQ(FlyAnimation::GetTimeFromDistance(longWay), 250 / 7.5f);
}

}  // namespace
}  // namespace game
