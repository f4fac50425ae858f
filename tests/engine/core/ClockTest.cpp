/*
 * Checks game time, the random source, the log and the headless driver. The time tests put a
 * StepCounter into a World, run frames through the driver or directly, and compare its count of
 * fixed steps with the clock readings. Time left over from one frame carries into the next, so a
 * count depends on the frames before it.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/HeadlessDriver.h"
#include "engine/core/World.h"

using namespace engine;

namespace {
// Keeps the delta time read inside FixedUpdate, which must be the fixed 0.02 step and not the
// length of the surrounding frame.
class StepCounter : public Component {
 public:
  int fixed = 0;
  std::vector<float> fixedDeltas;
  void FixedUpdate() override {
    ++fixed;
    fixedDeltas.push_back(world().time().deltaTime());
  }
};
}  // namespace

struct StepCase {
  float frameTime;
  int frames;
  int expectedSteps;
};

class FixedSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(FixedSteps, CountPerFrameTime) {
  const StepCase c = GetParam();
  World w;
  auto& s = w.CreateObject("s").AddComponent<StepCounter>();
  HeadlessDriver d(w, c.frameTime);
  d.Step(c.frames);
  EXPECT_EQ(s.fixed, c.expectedSteps);
  for (float dt : s.fixedDeltas) EXPECT_FLOAT_EQ(dt, 0.02f);
}

// The rows expecting 50 steps each cover one second: 20 frames of 0.05 make 1.0, and 1.0 / 0.02 is
// 50. The last row reaches only 0.015. Names use the index because a test name can't hold a
// decimal point.
INSTANTIATE_TEST_SUITE_P(Clock, FixedSteps,
                         ::testing::Values(StepCase{0.02f, 50, 50},      // one per frame
                                           StepCase{0.01f, 100, 50},     // every other frame
                                           StepCase{1.0f / 60, 60, 50},  // fractional frames accumulate
                                           StepCase{0.05f, 20, 50},      // two or three per frame
                                           StepCase{0.1f, 10, 50},       // five per frame
                                           StepCase{0.005f, 3, 0}),      // not yet a whole step
                         [](const auto& info) { return "frame" + std::to_string(info.index); });

TEST(Clock, TimeScaleZeroHaltsGameTimeAndFixedSteps) {
  World w;
  auto& s = w.CreateObject("s").AddComponent<StepCounter>();
  HeadlessDriver d(w, 0.02f);
  d.Step(10);
  w.time().SetTimeScale(0);
  d.Step(100);
  EXPECT_EQ(s.fixed, 10);
  EXPECT_NEAR(w.time().time(), 0.2f, 1e-5f);
  EXPECT_NEAR(w.time().unscaledTime(), 2.2f, 1e-4f);
  EXPECT_EQ(w.time().frameCount(), 110u);
  // Each 0.02 frame now advances game time by 0.04, or two steps, so ten frames add 20 steps to
  // the 10 and 0.4 to the 0.2.
  w.time().SetTimeScale(2);
  d.Step(10);
  EXPECT_EQ(s.fixed, 30);
  EXPECT_NEAR(w.time().time(), 0.6f, 1e-5f);
}

TEST(Clock, AStalledFrameIsCappedAtTheMaximumDeltaTime) {
  World w;
  auto& s = w.CreateObject("s").AddComponent<StepCounter>();
  // The frame counts as a third of a second, which holds 16 whole steps of 0.02; the bound of 17
  // leaves room for one more.
  w.Frame(10.0f);
  EXPECT_LE(s.fixed, 17);
  EXPECT_NEAR(w.time().time(), 1.0f / 3.0f, 1e-5f);
}

TEST(Random, SameSeedSameSequenceAndRangesHoldTheirBounds) {
  Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const uint32_t x = a.NextU32();
    EXPECT_EQ(x, b.NextU32());
    differs |= x != c.NextU32();
  }
  EXPECT_TRUE(differs);

  Random r(7);
  // Comparing whole sets checks the bounds and also that each permitted value turns up.
  std::set<int> exclusive, inclusive;
  for (int i = 0; i < 2000; ++i) {
    const float f = r.Range(0.6f, 1.4f);
    ASSERT_GE(f, 0.6f);
    ASSERT_LE(f, 1.4f);
    exclusive.insert(r.Range(0, 4));
    inclusive.insert(r.RangeInclusive(2, 4));
  }
  EXPECT_EQ(exclusive, (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(inclusive, (std::set<int>{2, 3, 4}));
  EXPECT_EQ(r.Range(5, 5), 5);  // empty range
  EXPECT_EQ(r.Range(3.0f, 3.0f), 3.0f);
}

TEST(Random, FloatRangeReachesBothEnds) {
  // [0, 1] is closed: the extremes are representable outputs.
  Random r(1);
  float lo = 1, hi = 0;
  for (int i = 0; i < 200000; ++i) {
    const float v = r.Value();
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_LT(lo, 1e-4f);
  EXPECT_GT(hi, 1 - 1e-4f);
}

TEST(Log, KeepsPlainLinesForTests) {
  World w;
  w.log().Info("PlayerPrefs Saves Created");
  w.log().Error("OnConnection FAIL");
  EXPECT_EQ(w.log().texts(), (std::vector<std::string>{"PlayerPrefs Saves Created", "OnConnection FAIL"}));
  EXPECT_TRUE(w.log().Contains("FAIL"));
  w.log().SetCapacity(1);
  w.log().Info("last");
  EXPECT_EQ(w.log().texts(), (std::vector<std::string>{"last"}));
}

TEST(Driver, RunUntilStopsOnTheConditionOrTheLimit) {
  World w;
  HeadlessDriver d(w, 0.1f);
  // The tolerance absorbs rounding in the sum of five 0.1 frames, which could otherwise need a
  // sixth.
  EXPECT_TRUE(d.RunUntil([&] { return w.time().time() >= 0.5f - 1e-5f; }, 10));
  EXPECT_EQ(w.time().frameCount(), 5u);
  w.time().SetTimeScale(0);  // a paused world still hits the limit
  // The limit is in unscaled seconds, not frames: 1 / 0.1 gives ten more frames, and 5 + 10 = 15.
  EXPECT_FALSE(d.RunUntil([] { return false; }, 1));
  EXPECT_EQ(w.time().frameCount(), 15u);
}
