#include <cmath>
#include <functional>

#include "AnimationFixture.h"

using namespace engine;
using testing_support::AnimationTest;
using V = std::vector<std::string>;

namespace {

// One state playing `clip`, which the test defines.
std::string OneState(const std::string& clip) {
  return R"({"clips": [)" + clip + R"(], "controllers": [{"name": "C", "default": "S",
    "states": [{"name": "S", "clip": "K"}]}]})";
}

int Count(const V& v, const std::string& s) {
  return static_cast<int>(std::count(v.begin(), v.end(), s));
}

}  // namespace

TEST_F(AnimationTest, EachEventOncePerPassOfALoopingClip) {
  Load(OneState(R"({"name": "K", "length": 1, "loop": true, "events": [
      {"time": 0, "name": "start"}, {"time": 0.25, "name": "a"}, {"time": 0.5, "name": "b"},
      {"time": 1, "name": "end"}]})"));
  Play("C");
  Run(3.0f, 0.125f);  // exactly three passes
  for (const char* e : {"start", "a", "b", "end"}) EXPECT_EQ(Count(log->names, e), 3) << e;
  // Same again with a frame time that does not divide the clip: ten passes over the mid-clip events
  // (the ends are left out, as rounding decides whether the last frame reaches the wrap).
  log->names.clear();
  for (int f = 0; f < 600; ++f) world.Frame(1.0f / 60.0f);
  EXPECT_EQ(Count(log->names, "a"), 10);
  EXPECT_EQ(Count(log->names, "b"), 10);
}

TEST_F(AnimationTest, ALongFrameRaisesEveryEventItPassesInTimeOrder) {
  // Authored out of order; equal times keep the authored order.
  Load(OneState(R"({"name": "K", "length": 1, "events": [
      {"time": 0.2, "name": "c"}, {"time": 0.05, "name": "a"}, {"time": 0.1, "name": "b1"},
      {"time": 0.1, "name": "b2"}, {"time": 0.9, "name": "late"}]})"));
  Play("C");
  world.Frame(0.3f);
  EXPECT_EQ(log->names, (V{"a", "b1", "b2", "c"}));
  Run(3.0f, 0.3f);  // a non-looping clip raises nothing after its end
  EXPECT_EQ(log->names, (V{"a", "b1", "b2", "c", "late"}));
}

TEST_F(AnimationTest, AClipPlayedOnceRaisesEachEventOnceWhereverTheFramesFall) {
  // Frames that end exactly on an event leave it to the next frame; an event at the clip's end is
  // raised by the frame that reaches the end, and none comes after it however long the state lasts.
  struct Case {
    const char* events;
    float frame;
    V heard;  // after each frame, the events so far, joined
  };
  const Case cases[] = {
      {R"({"time": 0, "name": "s"}, {"time": 0.25, "name": "q"}, {"time": 1, "name": "e"})",
       0.25f,
       {"s", "sq", "sq", "sqe", "sqe", "sqe"}},
      {R"({"time": 0.5, "name": "m"})", 0.25f, {"", "", "m", "m", "m"}},
      {R"({"time": 0.5, "name": "m"})", 0.125f, {"", "", "", "", "m", "m"}},
      {R"({"time": 0.25, "name": "a"}, {"time": 0.75, "name": "b"})", 0.25f, {"", "a", "a", "ab", "ab"}},
      {R"({"time": 1, "name": "e"})", 0.3125f, {"", "", "", "e", "e"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.events) + " by " + std::to_string(c.frame));
    const std::string k = std::to_string(n++);
    Load(R"({"clips": [{"name": "K)" + k + R"(", "length": 1, "events": [)" + c.events +
         R"(]}], "controllers": [{"name": "C)" + k +
         R"(", "default": "S", "states": [{"name": "S", "clip": "K)" + k + R"("}]}]})");
    Play("C" + k);
    for (const std::string& want : c.heard) {
      world.Frame(c.frame);
      std::string got;
      for (const std::string& n : log->names) got += n;
      EXPECT_EQ(got, want);
    }
  }
}

TEST_F(AnimationTest, EventsAcrossTheWrapOfALoopingClipComeInPlayheadOrder) {
  Load(OneState(R"({"name": "K", "length": 0.5, "loop": true, "events": [
      {"time": 0.1, "name": "x"}, {"time": 0.4, "name": "y"}]})"));
  Play("C");
  world.Frame(0.3f);  // [0, 0.3): x
  world.Frame(0.3f);  // [0.3, 0.5] then [0, 0.1): y, and x is not yet reached
  world.Frame(0.1f);  // [0.1, 0.2): x
  EXPECT_EQ(log->names, (V{"x", "y", "x"}));
}

TEST_F(AnimationTest, AFrameSpanningSeveralLoopsRaisesTheEventInEachLoop) {
  Load(OneState(
      R"({"name": "K", "length": 0.1, "loop": true, "events": [{"time": 0.05, "name": "tick", "int": 4}]})"));
  Play("C");
  world.Frame(0.3f);
  EXPECT_EQ(log->names, (V{"tick", "tick", "tick"}));
  EXPECT_EQ(log->ints, (std::vector<int>{4, 4, 4}));
}

TEST_F(AnimationTest, AnAnimatorThatIsOffRaisesNothingAndResumesWithoutCatchingUp) {
  Load(OneState(R"({"name": "K", "length": 1, "events": [{"time": 0.5, "name": "hit"}],
      "curves": [{"bone": "Arm", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]},
                 {"time": 1, "value": [1, 0, 0]}]}]})"));
  GameObject* rig;
  Animator& a = Play("C", &rig);
  Transform* arm = rig->transform().FindDeep("Arm");
  world.Frame(0.25f);
  const Vec3 frozen = arm->localPosition();
  a.SetEnabled(false);
  Run(2.0f, 0.1f);
  EXPECT_TRUE(log->names.empty());
  EXPECT_EQ(arm->localPosition(), frozen);  // the pose holds
  a.SetEnabled(true);
  world.Frame(0.1f);
  EXPECT_TRUE(log->names.empty());  // playhead at 0.35: the switched-off time did not count
  world.Frame(0.2f);
  EXPECT_EQ(log->names, (V{"hit"}));
}

TEST_F(AnimationTest, TimeScaleZeroHaltsTheAnimator) {
  Load(OneState(R"({"name": "K", "length": 1, "loop": true, "events": [{"time": 0, "name": "s"}]})"));
  Animator& a = Play("C");
  world.time().SetTimeScale(0);
  Run(1.0f, 0.1f);
  EXPECT_TRUE(log->names.empty());
  EXPECT_EQ(a.normalizedTime(), 0.0f);
}

TEST_F(AnimationTest, AReceiverThatSwitchesTheAnimatorOffStopsTheRestOfTheFrame) {
  // The end of a death clip switches the animator off so the body keeps its last pose.
  Load(OneState(R"({"name": "K", "length": 1, "events": [{"time": 0.1, "name": "done"},
      {"time": 0.2, "name": "after"}]})"));
  Animator& a = Play("C");
  log->onEvent = [&](const AnimationEvent& e) {
    if (e.Is("done")) a.SetEnabled(false);
  };
  world.Frame(0.3f);
  EXPECT_EQ(log->names, (V{"done"}));
}

TEST_F(AnimationTest, EveryReceiverOnTheObjectHearsTheEventAndOthersDoNot) {
  Load(OneState(R"({"name": "K", "length": 1, "events": [{"time": 0, "name": "e"}]})"));
  GameObject* rig;
  Play("C", &rig);
  auto& second = rig->AddComponent<testing_support::EventLog>();
  second.SetEnabled(false);  // an event is a call, not a frame notice
  auto& child = rig->transform().FindDeep("Arm")->gameObject().AddComponent<testing_support::EventLog>();
  world.Frame(0.1f);
  EXPECT_EQ(log->names, (V{"e"}));
  EXPECT_EQ(second.names, (V{"e"}));
  EXPECT_TRUE(child.names.empty());
}

namespace {

// A receiver that writes "tag:event" into a list kept by the test, so what it heard outlives it.
class Tagged : public Component, public AnimationEventReceiver {
 public:
  void OnAnimationEvent(const AnimationEvent& e) override {
    out->push_back(tag + ":" + std::string(e.name));
    if (onEvent) onEvent();
  }
  V* out = nullptr;
  std::string tag;
  std::function<void()> onEvent;
};

// Receivers are found once per animator; every way the object's components change between or
// during events must still reach exactly the receivers on it then, in component order.
struct ReceiverCase {
  const char* name;
  // Given the rig and a way to add a tagged receiver, changes the object between the two frames.
  std::function<void(World&, GameObject&, const std::function<Tagged&(const char*)>&)> between;
  V expected;  // what the second frame's event reached
};

}  // namespace

TEST_F(AnimationTest, ReceiversFollowTheObjectsComponentsAsTheyChange) {
  const ReceiverCase cases[] = {
      {"nothing changes", [](World&, GameObject&, auto&) {}, V{"a:e", "b:e"}},
      {"one added", [](World&, GameObject&, auto& add) { add("c"); }, V{"a:e", "b:e", "c:e"}},
      {"more than a handful",
       [](World&, GameObject&, auto& add) {
         for (const char* t : {"c", "d", "e", "f"}) add(t);
       },
       V{"a:e", "b:e", "c:e", "d:e", "e:e", "f:e"}},
      {"first taken out",
       [](World& w, GameObject& go, auto&) {
         w.Destroy(*go.GetComponent<Tagged>());
         w.FlushDestroyed();
       },
       V{"b:e"}},
      // Same count as before, the last component a different one.
      {"last taken out and another put in",
       [](World& w, GameObject& go, auto& add) {
         std::vector<Tagged*> all;
         go.GetComponents(all);
         w.Destroy(*all.back());
         w.FlushDestroyed();
         add("c");
       },
       V{"a:e", "c:e"}},
      {"a plain component in place of a receiver",
       [](World& w, GameObject& go, auto&) {
         std::vector<Tagged*> all;
         go.GetComponents(all);
         w.Destroy(*all.back());
         w.FlushDestroyed();
         go.AddComponent<Component>();
       },
       V{"a:e"}},
      {"a receiver in place of a plain component",
       [](World& w, GameObject& go, auto& add) {
         w.Destroy(*go.components().back());
         w.FlushDestroyed();
         add("c");
       },
       V{"a:e", "b:e", "c:e"}},
      {"one added while hearing the event",
       [](World&, GameObject& go, auto& add) {
         Tagged* first = go.GetComponent<Tagged>();
         first->onEvent = [&add, done = false]() mutable {
           if (!done) add("c");
           done = true;
         };
       },
       V{"a:e", "b:e", "c:e"}},
  };
  Load(OneState(R"({"name": "K", "length": 0.25, "loop": true, "events": [{"time": 0.125, "name": "e"}]})"));
  for (const ReceiverCase& c : cases) {
    SCOPED_TRACE(c.name);
    V heard;
    auto& go = MakeRig();
    auto add = [&](const char* tag) -> Tagged& {
      auto& r = go.AddComponent<Tagged>();
      r.out = &heard;
      r.tag = tag;
      return r;
    };
    add("a");
    go.AddComponent<Animator>().SetController(library.controller("C"));
    add("b");
    go.AddComponent<Component>();
    world.Frame(0.25f);
    EXPECT_EQ(heard, (V{"a:e", "b:e"}));
    heard.clear();
    c.between(world, go, add);
    world.Frame(0.25f);
    EXPECT_EQ(heard, c.expected);
    world.Destroy(go);
    world.FlushDestroyed();
  }
}
