#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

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
