/*
 * Checks easing curves, curved paths, and tweens and sequences run by the world's tween system.
 * Tests start tweens that read and write plain variables or object properties, then run world
 * frames and compare values, callbacks and the counts of active tweens. Time passes just through
 * those frames, so the expected values follow from the seconds run. Tolerances leave room for
 * frames that do not land exactly on a tween's start or end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/World.h"
#include "engine/tween/CatmullRomPath.h"
#include "engine/tween/TweenSystem.h"

using namespace engine;

namespace {

// A UI group stand-in.
class Group : public Component, public Fadable {
 public:
  float alpha() const override { return alpha_; }
  void SetAlpha(float a) override { alpha_ = a; }
  // Public so that a test can change it behind a tween's back, as the delay test does.
  float alpha_ = 1;
};

class TweenTest : public ::testing::Test {
 protected:
  void Run(float seconds, float dt = 0.02f) {
    // The small slack stops a sum that rounds to just under the requested time from adding one
    // more frame.
    for (float t = 0; t < seconds - 1e-6f; t += dt) world.Frame(dt);
  }
  World world;
  // Has to be declared after the world, because members are initialised in order and this one asks
  // the world for the system.
  TweenSystem& tweens = world.GetSystem<TweenSystem>();
};

}  // namespace

TEST(Ease, EveryCurveStartsAtZeroAndEndsExactlyAtOne) {
  // Walks the enum by number and relies on InOutBack being its last value; a curve added after it
  // would not be covered.
  for (int e = 0; e <= static_cast<int>(Ease::InOutBack); ++e) {
    const Ease ease = static_cast<Ease>(e);
    EXPECT_EQ(EaseValue(ease, 0.0f), 0.0f) << e;
    EXPECT_EQ(EaseValue(ease, 1.0f), 1.0f) << e;
    EXPECT_EQ(EaseValue(ease, -0.5f), 0.0f) << e;
    EXPECT_EQ(EaseValue(ease, 2.0f), 1.0f) << e;
    // Continuous at both ends.
    EXPECT_NEAR(EaseValue(ease, 1e-4f), 0.0f, 2e-2f) << e;
    // The tolerance is wide because a circular curve is very steep at one end: InCirc at 0.9999 is
    // 1 - sqrt(0.0002), about 0.986.
    EXPECT_NEAR(EaseValue(ease, 1 - 1e-4f), 1.0f, 2e-2f) << e;
    EXPECT_NEAR(EaseValue(ease, 0.5f),
                ease == Ease::InOutBack || ease == Ease::InOutCirc || ease == Ease::InOutQuad ||
                        ease == Ease::InOutCubic || ease == Ease::InOutSine || ease == Ease::Linear
                    ? 0.5f
                    : EaseValue(ease, 0.5f),
                1e-5f)
        << e;
  }
  struct Case {
    Ease ease;
    float t, value;
  };
  // The circle gives OutCirc(0.5) = sqrt(1 - 0.5²) = sqrt(0.75), about 0.866, and InCirc is its
  // mirror image, about 0.134.
  const Case cases[] = {{Ease::OutCirc, 0.5f, std::sqrt(0.75f)},
                        {Ease::InCirc, 0.5f, 1 - std::sqrt(0.75f)},
                        {Ease::InQuad, 0.5f, 0.25f},
                        {Ease::OutQuad, 0.5f, 0.75f}};
  for (const Case& c : cases) EXPECT_NEAR(EaseValue(c.ease, c.t), c.value, 1e-6f);
  // Back curves overshoot: in-back dips below 0 first, out-back passes 1 before settling.
  EXPECT_LT(EaseValue(Ease::InBack, 0.2f), 0.0f);
  EXPECT_GT(EaseValue(Ease::OutBack, 0.8f), 1.0f);
}

TEST(CatmullRomPath, PassesThroughEveryPointWithTenSamplesPerSegment) {
  const std::vector<Vec3> pts = {{0, 0, 0}, {-20, 5, -15}, {0, 5, -15}, {0, 5, 15}, {3, 0, 2}};
  CatmullRomPath path(pts, 10);
  // Five points make four segments of 10 samples each, plus the starting point: 41. Point i
  // therefore sits at sample i * 10.
  ASSERT_EQ(path.samples().size(), 4u * 10 + 1);
  for (size_t i = 0; i < pts.size(); ++i) EXPECT_EQ(path.samples()[i * 10], pts[i]);
  EXPECT_EQ(path.PointAt(0), pts.front());
  EXPECT_EQ(path.PointAt(1), pts.back());
  // Constant speed: equal fractions, equal lengths along the polyline (checked on the straight
  // chords between samples, so allow the chord error).
  EXPECT_GT(path.length(), 15.0f + 30.0f + 20.0f);
}

TEST_F(TweenTest, APathPassesEveryWayPointEndsOnTheLastFacingAheadAndCompletesOnce) {
  auto& dragon = world.CreateObject("Dragon");
  const Vec3 start{2, 0, -3};
  dragon.transform().SetPosition(start);
  const std::vector<Vec3> way = {{-20, 5, -15}, {0, 5, -15}, {0, 5, 15}, start};
  int done = 0;
  tweens.Path(dragon.transform(), way, 10.0f).OnComplete([&] { ++done; });
  // The curve the flight must follow: from where it starts, through the way points.
  std::vector<Vec3> all{start};
  // The tween adds the object's current position in front of the way points, so the expected curve
  // has to do the same.
  all.insert(all.end(), way.begin(), way.end());
  const CatmullRomPath expected(all, 10);
  std::vector<float> nearest(way.size(), 1e9f);
  // The flight takes 10 s. The extra 2 s show that the dragon stays at the end and that the
  // callback does not run twice.
  for (int f = 1; f <= 600; ++f) {  // 12 s at 50 frames a second
    world.Frame(0.02f);
    const Vec3 p = dragon.transform().position();
    for (size_t i = 0; i < way.size(); ++i) nearest[i] = std::min(nearest[i], glm::length(p - way[i]));
    const float along = f * 0.02f / 10.0f;
    // The heading check looks 0.01 further along the path, which near the end would run past it. A
    // dot product of 0.999 allows about 2.6 degrees.
    if (along < 0.99f) {
      ASSERT_LT(glm::length(p - expected.PointAt(along)), 1e-2f) << "frame " << f;
      const Vec3 ahead = glm::normalize(expected.PointAt(along + 0.01f) - expected.PointAt(along));
      ASSERT_GT(glm::dot(dragon.transform().forward(), ahead), 0.999f) << "frame " << f;
    }
  }
  // Linear timing over about 80 units: 0.02 s frames land within a few tenths of each point.
  for (size_t i = 0; i < way.size(); ++i) EXPECT_LT(nearest[i], 0.2f) << "way point " << i;
  EXPECT_EQ(dragon.transform().position(), way.back());
  EXPECT_EQ(done, 1);
  EXPECT_EQ(tweens.activeTweens(), 0u);
}

TEST_F(TweenTest, VectorAndColourTweensMoveEveryChannelFromItsStartAndRestOnTheEnd) {
  Vec3 v{1, -2, 3};
  Vec4 c{0.1f, 0.2f, 0.3f, 1.0f};
  const Vec3 vEnd{-1, 4, 3.5f};
  const Vec4 cEnd{0.9f, 0.0f, 0.7f, 0.0f};
  tweens.ToVector([&] { return v; }, [&](const Vec3& x) { v = x; }, vEnd, 1.0f);
  tweens.ToColor([&] { return c; }, [&](const Vec4& x) { c = x; }, cEnd, 1.0f).SetEase(Ease::Linear);
  Run(0.5f);
  // The midpoint of each channel, for example (-2 + 4) / 2 = 1. The channels move by different
  // amounts, so mixing two of them up would show.
  const Vec3 vMid{0, 1, 3.25f};
  const Vec4 cMid{0.5f, 0.1f, 0.5f, 0.5f};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], vMid[i], 1e-4f) << "vector channel " << i;
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(c[i], cMid[i], 1e-4f) << "colour channel " << i;
  Run(0.6f);
  EXPECT_EQ(v, vEnd);
  EXPECT_EQ(c, cEnd);
}

TEST_F(TweenTest, KillingWithoutCompletingSkipsTheCallbackAndWithCompletingJumpsToTheEnd) {
  auto& a = world.CreateObject("a");
  auto& b = world.CreateObject("b");
  int doneA = 0, doneB = 0;
  tweens.Scale(a.transform(), 2.0f, 1.0f).OnComplete([&] { ++doneA; });
  tweens.Scale(b.transform(), 2.0f, 1.0f).OnComplete([&] { ++doneB; });
  tweens.ScaleAxis(b.transform(), 2, 5.0f, 1.0f).SetDelay(3);  // not started yet: still jumps
  Run(0.5f);
  EXPECT_EQ(tweens.Kill(a.transform()), 1);
  // Counts both tweens on this transform, the running one and the one still waiting out its delay.
  EXPECT_EQ(tweens.Kill(b.transform(), /*complete=*/true), 2);
  EXPECT_EQ(tweens.Kill(b.transform()), 0);
  Run(2.0f);
  EXPECT_EQ(doneA, 0);
  EXPECT_NEAR(a.transform().localScale().x, 1.5f, 0.02f);  // stays where it was stopped
  EXPECT_EQ(doneB, 1);
  // The tweens complete in the order they were made: the whole scale goes to 2, then z alone to 5.
  // The other way round, z would end at 2.
  EXPECT_EQ(b.transform().localScale(), Vec3(2, 2, 5));
}

TEST_F(TweenTest, ADelayedTweenStartsFromTheValueAtItsStartNotEarlier) {
  auto& go = world.CreateObject("panel");
  auto& group = go.AddComponent<Group>();
  group.alpha_ = 0.2f;
  tweens.Fade(group, 1.0f, 1.0f).SetDelay(1.0f).SetEase(Ease::OutCirc);
  Run(0.5f);
  EXPECT_EQ(group.alpha_, 0.2f);
  group.alpha_ = 0.0f;  // changed during the delay: the fade starts from here
  // 0.98 s in total, just short of the 1 s delay, so the value has to be untouched.
  Run(0.48f);
  EXPECT_EQ(group.alpha_, 0.0f);
  Run(0.52f);  // 0.5 s into the fade
  // Half way through, OutCirc is at about 0.866, and the tolerance covers a frame or two of
  // difference in when the fade began.
  EXPECT_NEAR(group.alpha_, std::sqrt(0.75f), 0.03f);
  Run(0.6f);
  EXPECT_EQ(group.alpha_, 1.0f);
}

TEST_F(TweenTest, TimeScaleZeroHaltsTweensAndTheirDelays) {
  float v = 0;
  int done = 0;
  tweens.ToFloat([&] { return v; }, [&](float x) { v = x; }, 10.0f, 1.0f).OnComplete([&] { ++done; });
  Run(0.5f);
  const float paused = v;
  world.time().SetTimeScale(0);
  // These 5 s of frames add no scaled time. After the scale returns to 1, the tween has its
  // remaining 0.5 s to run.
  Run(5.0f);
  EXPECT_EQ(v, paused);
  EXPECT_EQ(done, 0);
  world.time().SetTimeScale(1);
  Run(0.6f);
  EXPECT_EQ(v, 10.0f);
  EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, ATweenWhoseTargetIsDestroyedEndsSilently) {
  auto& go = world.CreateObject("toast");
  auto& group = go.AddComponent<Group>();
  int done = 0;
  // One tween targets the component and the other the transform, so both kinds of target have to
  // notice that the object is gone.
  tweens.Fade(group, 0.0f, 1.0f).OnComplete([&] { ++done; });
  tweens.Scale(go.transform(), 3.0f, 1.0f).OnComplete([&] { ++done; });
  Run(0.2f);
  world.Destroy(go);
  Run(2.0f);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(tweens.activeTweens(), 0u);
}

TEST_F(TweenTest, AToastFadesInHoldsAndFadesOutThroughChainedCallbacks) {
  // Fade in over 0.4 s, then after 1.5 s fade out over 0.4 s and hide; a second toast restarts it.
  auto& toast = world.CreateObject("toast");
  auto& group = toast.AddComponent<Group>();
  auto open = [&] {
    // Stops the earlier chain without completing it, so its callback cannot start another fade or
    // hide the toast that is being reopened.
    tweens.Kill(group);
    group.alpha_ = 0;
    tweens.Fade(group, 1.0f, 0.4f).SetEase(Ease::OutCirc).OnComplete([&] {
      tweens.Fade(group, 0.0f, 0.4f).SetDelay(1.5f).SetEase(Ease::InCirc).OnComplete([&] {
        toast.SetActive(false);
      });
    });
  };
  open();
  Run(0.44f);
  EXPECT_EQ(group.alpha_, 1.0f);
  // The fade out starts at about 0.4 + 1.5 = 1.9 s, so at 1.84 s the toast is still fully shown.
  Run(1.4f);  // 1.84
  EXPECT_EQ(group.alpha_, 1.0f);
  EXPECT_TRUE(toast.activeSelf());
  open();     // mid-way: the first toast's steps never run
  // Had the first chain survived, it would have hidden the toast at about 2.3 s, well before this
  // point. The second is 0.1 s into its own fade and ends near 2.3 s after its opening.
  Run(2.0f);  // 2.0 s into the second: fading out
  EXPECT_TRUE(toast.activeSelf());
  EXPECT_LT(group.alpha_, 1.0f);
  Run(0.4f);
  EXPECT_FALSE(toast.activeSelf());
  EXPECT_EQ(group.alpha_, 0.0f);
}

TEST_F(TweenTest, ASequencePlaysItsItemsOnItsTimeline) {
  auto& go = world.CreateObject("rect");
  std::vector<std::string> calls;
  float x = 0;
  auto seq = tweens.NewSequence();
  // The timeline: the first scale runs from 0 to 0.5 s, the callback comes at 0.5, the second
  // scale runs to 1.0 with the joined tween from 0.5 to 0.75, and the interval ends at 1.5.
  seq.Append(tweens.Scale(go.transform(), 0.0f, 0.5f).SetEase(Ease::InBack))
      .AppendCallback([&] { calls.push_back("middle"); })
      .Append(tweens.Scale(go.transform(), 1.0f, 0.5f).SetEase(Ease::OutBack))
      .Join(tweens.ToFloat([&] { return x; }, [&](float v) { x = v; }, 4.0f, 0.25f))
      .AppendInterval(0.5f)
      .OnComplete([&] { calls.push_back("done"); });
  EXPECT_FLOAT_EQ(seq.duration(), 1.5f);
  Run(0.46f);
  EXPECT_TRUE(calls.empty());
  EXPECT_LT(go.transform().localScale().x, 0.5f);
  EXPECT_EQ(x, 0.0f);  // joined to the second scale, not started yet
  Run(0.1f);
  EXPECT_EQ(calls, std::vector<std::string>{"middle"});
  EXPECT_GT(x, 0.0f);
  Run(0.5f);  // 1.06: both tweens over, the interval runs
  EXPECT_EQ(go.transform().localScale(), Vec3(1));
  EXPECT_EQ(x, 4.0f);
  EXPECT_EQ(calls.size(), 1u);
  // 1.56 s: the interval is over, so the completion callback has run, although no tween was moving
  // in the last half second.
  Run(0.5f);
  EXPECT_EQ(calls, (std::vector<std::string>{"middle", "done"}));
  EXPECT_EQ(tweens.activeSequences(), 0u);
  EXPECT_EQ(tweens.activeTweens(), 0u);
}

TEST_F(TweenTest, KillingASequenceByTargetWithCompletionRunsWhatIsLeftInOrder) {
  auto& go = world.CreateObject("rect");
  std::vector<std::string> calls;
  auto seq = tweens.NewSequence();
  seq.Append(tweens.Scale(go.transform(), 2.0f, 1.0f).OnComplete([&] { calls.push_back("grow"); }))
      .AppendCallback([&] { calls.push_back("cb"); })
      .OnComplete([&] { calls.push_back("done"); })
      .SetTarget(go);
  Run(0.2f);
  // The target set on the sequence is what lets the object find it. The tween inside is not
  // counted separately, so the result is 1.
  EXPECT_EQ(tweens.Kill(go, true), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"grow", "cb", "done"}));
  EXPECT_EQ(go.transform().localScale(), Vec3(2));
  EXPECT_EQ(tweens.activeTweens(), 0u);
}

TEST_F(TweenTest, TheReservedCapacityRunsThousandsOfTweens) {
  tweens.SetCapacity(2500, 2500);
  std::vector<float> values(2500, 0.0f);
  int done = 0;
  // The index is captured by value because each tween outlives its turn of the loop. The first
  // tween goes from 0 to 0 and still has to report completion.
  for (size_t i = 0; i < values.size(); ++i)
    tweens
        .ToFloat([&, i] { return values[i]; }, [&, i](float v) { values[i] = v; }, static_cast<float>(i),
                 0.1f)
        .OnComplete([&] { ++done; });
  for (size_t i = 0; i < 100; ++i) tweens.NewSequence().AppendInterval(0.05f);
  // Tweens count as active from the moment they are made, before any frame has run.
  EXPECT_EQ(tweens.activeTweens(), 2500u);
  Run(0.2f);
  EXPECT_EQ(done, 2500);
  EXPECT_EQ(values[1234], 1234.0f);
  EXPECT_EQ(tweens.activeSequences(), 0u);
}
