#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "AnimationFixture.h"
#include "engine/animation/FastEuler.h"
#include "engine/animation/LoopCount.h"
#include "engine/animation/PoseSampleCache.h"

using namespace engine;
using testing_support::AnimationTest;

namespace {

const char* kRig = R"({"clips": [
  {"name": "Raise", "length": 1, "curves": [
    {"bone": "Arm", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [2, 0, 0]}]},
    {"bone": "Spine", "property": "rotation", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 90, 0]}]},
    {"bone": "", "property": "scale", "keys": [{"time": 0.5, "value": [3, 3, 3]}]}],
   "events": [{"time": 0.5, "name": "mid"}]},
  {"name": "Still", "length": 1, "loop": true, "curves": [
    {"bone": "Hips", "property": "position", "keys": [{"time": 0, "value": [0, 0.5, 0]}]}]}],
 "controllers": [{"name": "C", "default": "Raise",
   "parameters": [{"name": "Rest", "type": "bool"}, {"name": "Level", "type": "int", "default": 2}],
   "states": [{"name": "Raise", "clip": "Raise"}, {"name": "Still", "clip": "Still"}],
   "transitions": [{"from": "Raise", "to": "Still", "conditions": [{"parameter": "Rest", "mode": "if"}]}]}]})";

void ExpectNear(const Vec3& a, const Vec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}
void ExpectSameRotation(const Quat& a, const Quat& b) {
  EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f);
}

}  // namespace

TEST(BoneCurve, KeysAreHitExactlyAndSegmentsFollowTheirMode) {
  BoneCurve c;
  c.keys = {{0, {0, 0, 0}, false, {}},
            {1, {10, 0, 0}, true, {}},
            {2, {20, 0, 0}, false, {}},
            {3, {0, 0, 0}, false, {}}};
  AnimationClip clip;
  clip.curves = {c};
  clip.Finish();
  const BoneCurve& k = clip.curves[0];
  struct Case {
    float t, x;
  };
  // Linear 0->1, smooth 1->2, linear 2->3; held outside.
  const Case cases[] = {{-1, 0}, {0, 0}, {0.5f, 5}, {1, 10}, {2, 20}, {2.5f, 10}, {3, 0}, {9, 0}};
  for (const Case& cs : cases) EXPECT_NEAR(k.Evaluate(cs.t).x, cs.x, 1e-5f) << "t " << cs.t;
  // The smooth segment is a cubic with the neighbours' slopes (10 at t 1, -5 at t 2), so it bends
  // away from the straight line between its keys.
  const float mid = k.Evaluate(1.5f).x;
  EXPECT_GT(mid, 15.0f);
  EXPECT_NEAR(mid, 0.5f * 10 + 0.5f * 20 + 0.125f * (10 - (-5)), 1e-4f);
}

TEST(FastEuler, TurnsAnglesOfEveryQuadrantAndManyTurnsLikeTheLibraryConversion) {
  const float angles[] = {0,   1e-3f, 30,     44.9f, 45,  90,     135,  179.99f, 180,
                          225, 270,   359.9f, 360,   405, 720.5f, 1800, 7200.25f};
  for (float a : angles)
    for (float sign : {1.0f, -1.0f})
      for (const Vec3& axis : {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1), Vec3(1, -0.5f, 0.25f)}) {
        const Vec3 e = axis * (a * sign);
        const Quat fast = FastEulerToQuat(e), ref = EulerToQuat(e);
        // Same quaternion, not merely the same rotation: the sign matters to later blending.
        EXPECT_NEAR(glm::dot(fast, ref), 1.0f, 2e-6f) << e.x << " " << e.y << " " << e.z;
        EXPECT_NEAR(glm::length(fast), 1.0f, 1e-6f);
      }
}

// Four at once must give each lane exactly what turning it alone and normalising gives: every
// quarter turn (the sine and cosine swap and change sign there), many turns and both zeros. Values
// that are no angle at all come out as NaN where alone they do (which NaN may differ).
TEST(FastEuler, FourAtOnceMatchTurningEachAloneBitForBit) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float angles[] = {0,      -0.0f, 1e-3f,    44.99f, 45,    89.99f, 90,     90.01f, 135,  180,
                          225,    270,   315,      359.9f, 360,   -45,    -90,    -135,   -180, -270,
                          720.5f, -1e4f, 7200.25f, 1e7f,   -1e7f, 3e9f,   1e-30f, inf,    -inf, nan};
  constexpr size_t kCount = sizeof angles / sizeof angles[0];
  auto same = [](const Quat& a, const Quat& b) {
    if (std::memcmp(&a, &b, sizeof a) == 0) return true;
    for (int i = 0; i < 4; ++i)
      if (!(std::isnan(a[i]) && std::isnan(b[i])) && std::memcmp(&a[i], &b[i], sizeof a[i]) != 0)
        return false;
    return true;
  };
  // Lanes take different angles on each axis, so every lane meets every quarter on every axis.
  for (size_t start = 0; start < kCount; ++start) {
    float x[4], y[4], z[4];
    for (size_t k = 0; k < 4; ++k) {
      x[k] = angles[(start + k) % kCount];
      y[k] = angles[(start + 3 * k + 1) % kCount];
      z[k] = angles[(start + 7 * k + 2) % kCount];
    }
    Quat got[4];
    FastEulerToNormalizedQuat4(x, y, z, got);
    for (size_t k = 0; k < 4; ++k) {
      const Quat want = glm::normalize(FastEulerToQuat(Vec3(x[k], y[k], z[k])));
      EXPECT_TRUE(same(got[k], want)) << x[k] << " " << y[k] << " " << z[k];
    }
  }
}

// The pass count of a looping clip must be exactly what dividing gives, whatever the last answer
// was: frame after frame, at and beside every loop end, after jumps, and from a wrong guess.
TEST(LoopCount, AgreesWithTheDivisionBitForBit) {
  auto expectSame = [](double x, double length, double& last, const char* what) {
    const double want = std::floor(x / length);
    const double got = LoopCount(x, length, last);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0)
        << what << ": x=" << x << " length=" << length << " got " << got << " want " << want;
  };
  struct Walk {
    float length;
    double step;  // clip seconds a frame
    int frames;
  };
  const Walk walks[] = {{0.6f, 1.0 / 60, 4000}, {1.0f, 0.02, 4000},     {1.2f, 0.8 / 60, 4000},
                        {2.0f, 1.0 / 30, 4000}, {0.1f, 0.02, 4000},     {1.0f / 3, 1.0 / 60, 4000},
                        {0.6f, 0.75, 200},      {0.007f, 0.02, 200},    {0.02f, 0.02, 2000},
                        {0.25f, 0.125, 2000},   {3e-8f, 1.0 / 60, 100}, {1e30f, 1.0, 100}};
  for (const Walk& w : walks) {
    double x = 0, last = 0;
    for (int f = 0; f < w.frames; ++f, x += w.step) expectSame(x, w.length, last, "frame by frame");
    if (::testing::Test::HasFailure()) return;
  }
  // Right at, and one representable value either side of, the ends of many passes; the last answer
  // once right and once a pass behind.
  for (float length : {0.6f, 1.0f, 1.2f, 1.0f / 3, 0.1f}) {
    for (int k = 1; k < 3000; k += 7) {
      const double end = k * static_cast<double>(length);
      for (double x : {std::nextafter(end, 0.0), end, std::nextafter(end, 1e300)}) {
        double right = std::floor(x / length), behind = right - 1, stale = right + 5;
        expectSame(x, length, right, "guess right");
        expectSame(x, length, behind, "guess a pass behind");
        expectSame(x, length, stale, "guess far off");
      }
    }
    if (::testing::Test::HasFailure()) return;
  }
}

TEST_F(AnimationTest, TheAnimatorDrivesItsBonesTransforms) {
  Load(kRig);
  GameObject* rig;
  Play("C", &rig);
  Transform* arm = rig->transform().FindDeep("Arm");
  Transform* spine = rig->transform().FindDeep("Spine");
  world.Frame(0.25f);
  world.Frame(0.25f);
  ExpectNear(arm->localPosition(), {1, 0, 0});
  ExpectSameRotation(spine->localRotation(), EulerToQuat({0, 45, 0}));
  ExpectNear(rig->transform().localScale(), {3, 3, 3});  // "" is the animator's own object
  // World placement of a child follows, so a weapon on the arm really moves.
  ExpectNear(arm->position(), spine->TransformPoint(arm->localPosition()));
}

TEST_F(AnimationTest, CurvesOfMixedPropertiesInAnyOrderAreAllWritten) {
  // Properties change from curve to curve and come back, on bones in no particular order.
  Load(R"({"clips": [{"name": "Mixed", "length": 1, "curves": [
    {"bone": "Hips", "property": "rotation", "keys": [{"time": 0, "value": [0, 30, 0]}]},
    {"bone": "Arm", "property": "position", "keys": [{"time": 0, "value": [1, 0, 0]}]},
    {"bone": "Spine", "property": "position", "keys": [{"time": 0, "value": [0, 2, 0]}]},
    {"bone": "Arm", "property": "scale", "keys": [{"time": 0, "value": [2, 2, 2]}]},
    {"bone": "Spine", "property": "rotation", "keys": [{"time": 0, "value": [0, 0, 60]}]},
    {"bone": "Hips", "property": "position", "keys": [{"time": 0, "value": [0, 0, 3]}]},
    {"bone": "Hips", "property": "scale", "keys": [{"time": 0, "value": [1, 4, 1]}]}]}],
   "controllers": [{"name": "C", "default": "Mixed", "states": [{"name": "Mixed", "clip": "Mixed"}]}]})");
  GameObject* rig;
  Play("C", &rig);
  world.Frame(0.1f);
  Transform* hips = rig->transform().FindDeep("Hips");
  Transform* spine = rig->transform().FindDeep("Spine");
  Transform* arm = rig->transform().FindDeep("Arm");
  ExpectSameRotation(hips->localRotation(), EulerToQuat({0, 30, 0}));
  ExpectNear(hips->localScale(), {1, 4, 1});
  ExpectNear(spine->localPosition(), {0, 2, 0});
  ExpectSameRotation(spine->localRotation(), EulerToQuat({0, 0, 60}));
  ExpectNear(hips->localPosition(), {0, 0, 3});
  ExpectNear(arm->localPosition(), {1, 0, 0});
  ExpectNear(arm->localScale(), {2, 2, 2});
}

TEST_F(AnimationTest, BonesTheNewStateDoesNotDriveReturnToTheirDefaultPose) {
  Load(kRig);
  GameObject* rig;
  Animator& a = Play("C", &rig);
  Transform* arm = rig->transform().FindDeep("Arm");
  world.Frame(0.3f);
  ASSERT_NE(arm->localPosition(), Vec3(0.3f, 0.2f, 0));
  a.SetBool("Rest", true);
  world.Frame(0.1f);
  ASSERT_TRUE(a.IsInState("Still"));
  ExpectNear(arm->localPosition(), {0.3f, 0.2f, 0});
  ExpectNear(rig->transform().FindDeep("Hips")->localPosition(), {0, 0.5f, 0});
}

TEST_F(AnimationTest, RebindRestoresTheDefaultPoseStateAndParameters) {
  Load(kRig);
  GameObject* rig;
  Animator& a = Play("C", &rig);
  Transform* arm = rig->transform().FindDeep("Arm");
  Transform* spine = rig->transform().FindDeep("Spine");
  const Quat spineRest = spine->localRotation();
  world.Frame(0.3f);
  a.SetInteger("Level", 9);
  a.SetBool("Rest", true);
  world.Frame(0.3f);
  a.SetEnabled(false);  // a dead unit: switched off mid-pose
  ASSERT_TRUE(a.IsInState("Still"));

  a.Rebind();
  a.SetEnabled(true);
  ExpectNear(arm->localPosition(), {0.3f, 0.2f, 0});
  ExpectNear(arm->localScale(), {1, 2, 1});
  ExpectSameRotation(spine->localRotation(), spineRest);
  ExpectNear(rig->transform().localScale(), {1, 1, 1});
  EXPECT_TRUE(a.IsInState("Raise"));
  EXPECT_EQ(a.normalizedTime(), 0.0f);
  EXPECT_EQ(a.GetInteger("Level"), 2);
  EXPECT_FALSE(a.GetBool("Rest"));
  // And it plays again from the start, events included.
  log->names.clear();
  world.Frame(0.3f);
  world.Frame(0.3f);
  EXPECT_EQ(log->names, std::vector<std::string>{"mid"});
}

TEST_F(AnimationTest, CullingNeverChangesWhatTheSimulationSees) {
  Load(kRig);
  GameObject *seen, *hidden;
  Animator& a = Play("C", &seen);
  auto* seenLog = log;
  Animator& b = Play("C", &hidden);
  a.SetCullingMode(AnimatorCullingMode::AlwaysAnimate);
  b.SetCullingMode(AnimatorCullingMode::CullCompletely);
  b.SetVisible(false);
  EXPECT_TRUE(b.culled());
  EXPECT_FALSE(a.culled());
  for (int i = 0; i < 10; ++i) {
    world.Frame(0.07f);
    EXPECT_EQ(seen->transform().FindDeep("Arm")->localPosition(),
              hidden->transform().FindDeep("Arm")->localPosition());
  }
  EXPECT_EQ(seenLog->names, log->names);
  EXPECT_EQ(log->names.size(), 1u);
}

TEST_F(AnimationTest, ACopiedModelAnimatesItsOwnBones) {
  Load(kRig);
  GameObject* original;
  Play("C", &original);
  GameObject& copy = world.Instantiate(*original);
  world.Frame(0.25f);
  world.Frame(0.25f);
  ExpectNear(copy.transform().FindDeep("Arm")->localPosition(), {1, 0, 0});
  ExpectNear(original->transform().FindDeep("Arm")->localPosition(), {1, 0, 0});
  // Stopping the original leaves the copy playing.
  original->GetComponent<Animator>()->SetEnabled(false);
  world.Frame(0.25f);
  ExpectNear(copy.transform().FindDeep("Arm")->localPosition(), {1.5f, 0, 0});
  ExpectNear(original->transform().FindDeep("Arm")->localPosition(), {1, 0, 0});
}

TEST_F(AnimationTest, AnAvatarMapsBoneNamesOntoTheModelAndMissingBonesAreReported) {
  Load(R"({"clips": [{"name": "K", "length": 1, "curves": [
      {"bone": "Hand", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [1, 0, 0]}]},
      {"bone": "Tail", "property": "position", "keys": [{"time": 0, "value": [5, 5, 5]}]}]}],
    "avatars": [{"name": "Rig", "bones": {"Hand": "Hips/Spine/Arm"}}],
    "controllers": [{"name": "C", "default": "S", "states": [{"name": "S", "clip": "K"}]}]})");
  GameObject* rig;
  Animator& a = Play("C", &rig);
  EXPECT_TRUE(world.log().Contains("no bone 'Tail'"));
  EXPECT_EQ(a.BoneTransform("Hand"), nullptr);
  // Assigned every frame, as the model's set-up component does: rebinds once, keeps the state.
  for (int i = 0; i < 4; ++i) {
    a.SetAvatar(library.avatar("Rig"));
    world.Frame(0.1f);
  }
  EXPECT_EQ(a.BoneTransform("Hand"), rig->transform().Find("Hips/Spine/Arm"));
  EXPECT_NEAR(a.normalizedTime(), 0.4f, 1e-4f);
  ExpectNear(rig->transform().Find("Hips/Spine/Arm")->localPosition(), {0.4f, 0, 0});
}

namespace {

const char* kSwing = R"({"clips": [
  {"name": "Swing", "length": 0.9, "loop": true, "curves": [
    {"bone": "Arm", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]},
      {"time": 0.4, "value": [1, 2, 0], "smooth": true}, {"time": 0.9, "value": [0, 0, 0]}]},
    {"bone": "Spine", "property": "rotation", "keys": [{"time": 0, "value": [0, 0, 0]},
      {"time": 0.5, "value": [20, 300, 10], "smooth": true}, {"time": 0.9, "value": [0, 360, 0]}]}]},
 {"name": "Wave", "length": 0.7, "loop": true, "curves": [
    {"bone": "Arm", "property": "position", "keys": [{"time": 0, "value": [0, 1, 0]}, {"time": 0.7, "value": [3, 1, 0]}]},
    {"bone": "Spine", "property": "rotation", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.7, "value": [0, 0, 90]}]}]}],
 "controllers": [{"name": "C", "default": "Swing",
   "states": [{"name": "Swing", "clip": "Swing"}, {"name": "Wave", "clip": "Wave"}]},
  {"name": "D", "default": "Other",
   "states": [{"name": "Other", "clip": "Swing"}, {"name": "Slow", "clip": "Swing", "speed": 0.5}]}]})";

struct Rigging {
  float speed;
  int restartAt;  // frame at which the animator jumps back to the start of its state; -1: never
  const char* state = "Swing";
  const char* controller = "C";
};

struct Bits {
  Vec3 arm;
  Quat spine;
  bool operator==(const Bits& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

// Poses of each rig after each frame, all rigs sharing one world.
std::vector<std::vector<Bits>> RunTogether(const std::vector<Rigging>& rigs, int frames) {
  World world{3};
  AnimationLibrary library;
  EXPECT_TRUE(library.LoadText(kSwing, "swing.json").ok);
  std::vector<Animator*> animators;
  std::vector<GameObject*> models;
  for (const Rigging& r : rigs) {
    auto& root = world.CreateObject("Model");
    auto& hips = world.CreateObject("Hips", &root.transform());
    auto& spine = world.CreateObject("Spine", &hips.transform());
    world.CreateObject("Arm", &spine.transform());
    auto& a = root.AddComponent<Animator>();
    a.SetController(library.controller(r.controller));
    a.SetSpeed(r.speed);
    a.Play(r.state);
    animators.push_back(&a);
    models.push_back(&root);
  }
  std::vector<std::vector<Bits>> poses(rigs.size());
  for (int f = 0; f < frames; ++f) {
    for (size_t i = 0; i < rigs.size(); ++i)
      if (rigs[i].restartAt == f) animators[i]->Play(rigs[i].state);
    world.Frame(0.1f);
    for (size_t i = 0; i < rigs.size(); ++i)
      poses[i].push_back({models[i]->transform().FindDeep("Arm")->localPosition(),
                          models[i]->transform().FindDeep("Spine")->localRotation()});
  }
  return poses;
}

}  // namespace

// Animators in one state share their curve samples when their clip times agree; each must still get
// exactly the pose it would get animating alone.
TEST(SharedSamples, EveryAnimatorGetsThePoseOfItsOwnClipTime) {
  const std::vector<std::vector<Rigging>> cases = {
      {{1, -1}, {1, -1}, {1, -1}},  // in step: one sampling serves all
      {{1, -1}, {1, 3}, {1, -1}},   // one restarted: out of step with its neighbours
      {{1, -1}, {2, -1}, {1, 5}},   // another speed
      {{0.5f, 2}, {0.5f, 2}, {1, 2}},
      {{1, -1}, {1, -1, "Wave"}, {1, -1}},  // another state at the same time, between two in step
      // One clip played by two controllers, and by two states of one controller at their own speeds.
      {{1, -1}, {1, -1, "Other", "D"}, {1, 4, "Other", "D"}},
      {{1, -1, "Slow", "D"}, {1, -1, "Other", "D"}, {0.5f, 3}, {2, -1, "Slow", "D"}},
  };
  constexpr int kFrames = 12;
  for (size_t c = 0; c < cases.size(); ++c) {
    const auto together = RunTogether(cases[c], kFrames);
    for (size_t i = 0; i < cases[c].size(); ++i) {
      const auto alone = RunTogether({cases[c][i]}, kFrames);
      for (int f = 0; f < kFrames; ++f)
        EXPECT_TRUE(together[i][f] == alone[0][f]) << "case " << c << " rig " << i << " frame " << f;
    }
  }
}

// Samples are kept from frame to frame and evicted when a state's room is full; whatever a lookup
// returns must be exactly what evaluating the curves at that time gives. Rotations are kept as a
// normalising write would store them, since the animator writes them without normalising again.
TEST(SharedSamples, KeptSamplesAreThoseOfSamplingAfresh) {
  AnimationLibrary library;
  ASSERT_TRUE(library.LoadText(kSwing, "swing.json").ok);
  const auto controller = library.controller("C");
  ASSERT_TRUE(controller && controller->states.size() == 2);
  World world{3};
  Transform& probe = world.CreateObject("Probe").transform();
  auto expectFresh = [&](const AnimatorState& st, float t, const PoseSampleCache::Sample* got) {
    for (size_t i = 0; i < st.curves.size(); ++i) {
      const BoneCurve& c = *st.curves[i].curve;
      const Vec3 v = c.Evaluate(t);
      if (c.property == CurveProperty::Rotation) {
        probe.SetLocalRotation(FastEulerToQuat(v));
        const Quat q = probe.localRotation(), r = got[i].rotation();
        EXPECT_EQ(std::memcmp(&q, &r, sizeof q), 0) << st.name << " t=" << t << " curve " << i;
      } else {
        const Vec3 r = got[i].value();
        EXPECT_EQ(std::memcmp(&v, &r, sizeof v), 0) << st.name << " t=" << t << " curve " << i;
      }
    }
  };
  struct Pass {
    int times;   // distinct clip times visited
    float step;  // between them
    bool reversed;
  };
  // A few times (all kept), then far more than a state holds (evictions), each walked twice, once
  // per frame, both states interleaved so every lookup switches state.
  const Pass passes[] = {{8, 0.1f, false}, {8, 0.1f, true}, {3000, 0.0003f, false}, {3000, 0.0003f, true}};
  PoseSampleCache cache;
  for (const Pass& p : passes)
    for (int frame = 0; frame < 2; ++frame) {
      for (int k = 0; k < p.times; ++k) {
        const float t = static_cast<float>(p.reversed ? p.times - 1 - k : k) * p.step;
        for (const AnimatorState& st : controller->states) expectFresh(st, t, cache.Get(controller, st, t));
        if (::testing::Test::HasFailure()) return;
      }
      cache.Forget();
    }
}

// A controller replaced by another of the same shape (its states may land where the old ones were)
// plays its own curves, not samples kept from the old one.
TEST(SharedSamples, AReplacedControllerIsSampledAfresh) {
  World world{3};
  auto& root = world.CreateObject("Model");
  auto& arm = world.CreateObject("Arm", &root.transform());
  auto& a = root.AddComponent<Animator>();
  for (int k = 1; k <= 4; ++k) {
    AnimationLibrary library;
    const std::string v = std::to_string(k);
    ASSERT_TRUE(library
                    .LoadText(R"({"clips": [{"name": "Hold", "length": 1, "loop": true, "curves": [
                      {"bone": "Arm", "property": "position", "keys": [{"time": 0, "value": [)" +
                                  v + R"(, 0, 0]}]}]}],
                      "controllers": [{"name": "C", "default": "Hold", "states": [{"name": "Hold", "clip": "Hold"}]}]})",
                              "hold.json")
                    .ok);
    a.SetController(library.controller("C"));
    world.Frame(0.5f);  // the same clip time every round
    EXPECT_EQ(arm.transform().localPosition(), Vec3(static_cast<float>(k), 0, 0)) << "round " << k;
    a.SetController(nullptr);  // the last hold on this round's controller goes with the library
  }
}

// The animator keeps its bones as plain pointers between frames; a bone that leaves the rig, or is
// destroyed in or out of it, must never be written through a stale one (the sanitizer build sees it).
TEST_F(AnimationTest, BonesThatLeaveTheRigOrGoAwayAreNeverWrittenStale) {
  enum class Fate { Destroyed, MovedOut, MovedOutThenDestroyed, MovedOutAndBackThenDestroyed };
  Load(kRig);
  for (Fate fate :
       {Fate::Destroyed, Fate::MovedOut, Fate::MovedOutThenDestroyed, Fate::MovedOutAndBackThenDestroyed}) {
    GameObject* rig;
    Play("C", &rig);
    Transform* arm = rig->transform().FindDeep("Arm");
    Transform* spine = rig->transform().FindDeep("Spine");
    auto& elsewhere = world.CreateObject("Elsewhere");
    world.Frame(0.1f);
    switch (fate) {
      case Fate::Destroyed:
        world.Destroy(arm->gameObject());
        break;
      case Fate::MovedOut:
      case Fate::MovedOutThenDestroyed:
      case Fate::MovedOutAndBackThenDestroyed:
        arm->SetParent(&elsewhere.transform());
        break;
    }
    world.Frame(0.1f);
    if (fate == Fate::MovedOutAndBackThenDestroyed) {
      arm->SetParent(spine);
      world.Frame(0.1f);
    }
    if (fate != Fate::MovedOut && fate != Fate::Destroyed) world.Destroy(elsewhere);
    if (fate == Fate::MovedOutAndBackThenDestroyed) world.Destroy(arm->gameObject());
    // Objects made once the arm is gone may live where it lived: none of them may be driven.
    std::vector<Transform*> newcomers;
    if (fate != Fate::MovedOut) {
      world.Frame(0.1f);
      for (int k = 0; k < 4; ++k) {
        newcomers.push_back(&world.CreateObject("Newcomer").transform());
        newcomers.back()->SetLocalPosition({-7, 0, 0});
      }
    }
    const Quat before = spine->localRotation();
    world.Frame(0.1f);
    world.Frame(0.1f);
    EXPECT_NE(spine->localRotation(), before) << "the rest of the rig still animates";
    for (Transform* t : newcomers) {
      EXPECT_EQ(t->localPosition(), Vec3(-7, 0, 0));
      world.Destroy(t->gameObject());
    }
    if (fate == Fate::MovedOut) {
      // Still bound, so still driven: the clip's Arm curve runs 0 -> 2 over its second, and the
      // animator has played 0.4 s of it (it starts on the frame after it is shown).
      EXPECT_NEAR(arm->localPosition().x, 0.8f, 1e-4f);
    }
    world.Destroy(*rig);
    if (fate == Fate::Destroyed || fate == Fate::MovedOut) world.Destroy(elsewhere);
    world.Frame(0.1f);
  }
}

// A rig of the usual dozen bones keeps its bone pointers in the animator, a bigger one elsewhere:
// either way every bone is driven, and a bone destroyed mid-play is never written again.
TEST_F(AnimationTest, RigsOfFewOrManyBonesDriveEveryBone) {
  for (int count : {1, 11, 12, 13, 30}) {
    SCOPED_TRACE(std::to_string(count) + " bones");
    std::string curves, sep;
    for (int i = 0; i < count; ++i) {
      curves += sep + R"({"bone": "B)" + std::to_string(i) + R"(", "property": "position", "keys": [
        {"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [)" +
                std::to_string(i + 1) + R"(, 0, 0]}]})";
      sep = ", ";
    }
    AnimationLibrary own;
    ASSERT_TRUE(own.LoadText(R"({"clips": [{"name": "Spread", "length": 1, "curves": [)" + curves + R"(]}],
      "controllers": [{"name": "C", "default": "Spread", "states": [{"name": "Spread", "clip": "Spread"}]}]})",
                             "spread.json")
                    .ok);
    auto& root = world.CreateObject("Model");
    std::vector<Transform*> bones;
    // A chain, so a bone found deep in the rig is as good as a direct child.
    for (int i = 0; i < count; ++i)
      bones.push_back(
          &world.CreateObject("B" + std::to_string(i), i ? bones.back() : &root.transform()).transform());
    auto& a = root.AddComponent<Animator>();
    a.SetController(own.controller("C"));
    world.Frame(0.25f);
    world.Frame(0.25f);
    for (int i = 0; i < count; ++i)
      ExpectNear(bones[i]->localPosition(), {0.5f * static_cast<float>(i + 1), 0, 0});
    // The last bone goes; the others still move on.
    world.Destroy(bones.back()->gameObject());
    world.Frame(0.25f);
    world.Frame(0.25f);
    for (int i = 0; i + 1 < count; ++i)
      ExpectNear(bones[i]->localPosition(), {static_cast<float>(i + 1), 0, 0});
    world.Destroy(root);
    world.Frame(0.25f);
  }
}

// Whatever shape a state's curves have (bones in the order first seen, shuffled, a run starting
// past the first bone) and whether or not the rig has every bone, each curve's value lands on its
// own bone, bit for bit what sampling it gives, and the writes take the clock's ticks in curve order.
TEST_F(AnimationTest, EveryCurveIsWrittenToItsOwnBoneInCurveOrder) {
  auto curve = [](const char* bone, const char* property, float a, float b) {
    return std::string(R"({"bone": ")") + bone + R"(", "property": ")" + property +
           R"(", "keys": [{"time": 0, "value": [)" + std::to_string(a) + ", 1, 2]}, " +
           R"({"time": 1, "value": [)" + std::to_string(b) + ", 3, 4]}]}";
  };
  const std::string clips[][3] = {
      {"Ordered", curve("B0", "rotation", 0, 40) + ", " + curve("B1", "rotation", 10, 50) + ", " +
                      curve("B2", "rotation", 20, 60) + ", " + curve("B0", "position", 1, 2)},
      {"Shuffled", curve("B2", "rotation", 5, 45) + ", " + curve("B0", "rotation", 15, 55) + ", " +
                       curve("B1", "rotation", 25, 65) + ", " + curve("B1", "position", 3, 4) + ", " +
                       curve("B2", "scale", 2, 3) + ", " + curve("B0", "scale", 4, 5)},
      {"Tail", curve("B1", "rotation", 30, 70) + ", " + curve("B2", "rotation", 35, 75) + ", " +
                   curve("B0", "scale", 6, 7) + ", " + curve("B1", "scale", 8, 9)},
  };
  std::string json = R"({"clips": [)", states, sep;
  for (const auto& c : clips) {
    json += sep + R"({"name": ")" + c[0] + R"(", "length": 1, "curves": [)" + c[1] + "]}";
    states += sep + R"({"name": ")" + c[0] + R"(", "clip": ")" + c[0] + R"("})";
    sep = ", ";
  }
  Load(json + R"(], "controllers": [{"name": "C", "default": "Ordered", "states": [)" + states + "]}]}");
  Transform& probe = world.CreateObject("Probe").transform();
  for (const auto& c : clips)
    for (bool complete : {true, false}) {
      SCOPED_TRACE(c[0] + (complete ? " complete rig" : " rig without B1"));
      auto& root = world.CreateObject("Model");
      Transform* bones[3] = {};
      bones[0] = &world.CreateObject("B0", &root.transform()).transform();
      if (complete) bones[1] = &world.CreateObject("B1", bones[0]).transform();
      bones[2] = &world.CreateObject("B2", complete ? bones[1] : bones[0]).transform();
      auto& a = root.AddComponent<Animator>();
      a.SetController(library.controller("C"));
      a.Play(c[0]);
      world.Frame(0.1f);
      world.Frame(0.15f);
      world.Frame(0.2f);
      const AnimatorState& st =
          a.controller()->states[a.controller()->StateIndex(Animator::StringToHash(c[0]))];
      const float t = a.normalizedTime();  // a clip of one second, not yet at its end
      ASSERT_GT(t, 0.0f);
      // The bones' stamps: ticks in curve order, a bone keeping that of its last curve.
      std::vector<int> lastWrite(3, -1);
      int written = 0;
      for (const CurveBinding& b : st.curves)
        if (bones[b.curve->bone[1] - '0']) lastWrite[b.curve->bone[1] - '0'] = written++;
      const int first = complete ? 0 : 2;
      const uint64_t base = bones[first]->localStamp() - static_cast<uint64_t>(lastWrite[first]);
      for (int k = 0; k < 3; ++k) {
        if (bones[k] && lastWrite[k] >= 0) {
          EXPECT_EQ(bones[k]->localStamp(), base + static_cast<uint64_t>(lastWrite[k])) << "bone " << k;
        }
      }
      // The clock goes on from the last write, as if each had been made on its own.
      probe.SetLocalPosition({1, 2, 3});
      EXPECT_EQ(probe.localStamp(), base + static_cast<uint64_t>(written));
      for (const CurveBinding& b : st.curves) {
        Transform* target = bones[b.curve->bone[1] - '0'];
        if (!target) continue;
        const Vec3 v = b.curve->Evaluate(t);
        if (b.property == CurveProperty::Rotation) {
          probe.SetLocalRotation(FastEulerToQuat(v));
          const Quat want = probe.localRotation(), got = target->localRotation();
          EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << "rotation of " << b.curve->bone;
        } else {
          const Vec3 got =
              b.property == CurveProperty::Position ? target->localPosition() : target->localScale();
          EXPECT_EQ(std::memcmp(&v, &got, sizeof v), 0) << "property of " << b.curve->bone;
        }
      }
      world.Destroy(root);
      world.Frame(0.1f);
    }
}
