#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "game/scenes/AllocationCount.h"
#include "game/scenes/GameContent.h"
#include "game/scenes/ScaleBattle.h"
#include "tests/fixtures/ShippedContent.h"

namespace game {
namespace {

const GameContent& Content() {
  return test::ShippedContent();
}

TEST(ScaleBattle, PlacesEveryUnitAndTimesEveryStage) {
  for (const char* mix : {"melee", "mixed"}) {
    ScaleRun run;
    run.units = 60;
    run.steps = 5;
    run.mix = mix;
    ScaleReport r;
    std::string error;
    ASSERT_TRUE(RunScale(Content(), run, r, error)) << error;
    EXPECT_EQ(r.placed, 60) << mix;
    EXPECT_GT(r.msPerStep, 0);
    EXPECT_EQ(r.perStep.frames, 5);
    EXPECT_GT(r.perStep.fixedUpdate, 0) << "units move every step";
    EXPECT_GT(r.perStep.physics, 0);
    EXPECT_GT(r.perStep.animate, 0);
    EXPECT_GE(r.perStep.physics, r.perStep.notices) << "hits are a part of the physics step";
    EXPECT_GE(r.perStep.update, r.perStep.apart) << "projectiles are a part of the frame notices";
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's allocator keeps its own books
    EXPECT_GT(r.bytesPerUnit, 0);
#endif
  }
}

// Armies closing on each other (deciding, moving, turning, searching for targets, animating and
// colliding, but not yet fighting) allocate nothing per step: everything runs on kept storage.
TEST(ScaleBattle, MarchingArmiesAllocateNothingPerStep) {
  for (const char* mix : {"melee", "ranged", "mixed"}) {
    ScaleRun run;
    run.units = 132;   // every kind of the mix on both sides
    run.spacing = 12;  // apart enough that no two touch before the armies meet
    run.mix = mix;
    run.warmup = 10;
    run.steps = 20;
    run.allocationCount = AllocationCount;
    ScaleReport r;
    std::string error;
    ASSERT_TRUE(RunScale(Content(), run, r, error)) << error;
    EXPECT_EQ(r.allocsPerStep, 0.0) << mix;
  }
}

TEST(ScaleBattle, AnUnknownMixIsRefused) {
  ScaleRun run;
  run.mix = "cavalry";
  ScaleReport r;
  std::string error;
  EXPECT_FALSE(RunScale(Content(), run, r, error));
  EXPECT_EQ(error, "unknown mix \"cavalry\" (melee, ranged or mixed)");
}

}  // namespace
}  // namespace game
