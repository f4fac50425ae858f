#include <gtest/gtest.h>

#include "engine/core/HeadlessDriver.h"
#include "engine/core/World.h"

using namespace engine;
using V = std::vector<std::string>;

namespace {
class Runner : public Component {
 public:
  std::vector<std::string> log;

  Routine Wait(std::string tag, float seconds) {
    log.push_back(tag + ":begin");
    co_await WaitForSeconds{seconds};
    log.push_back(tag + ":end@" + std::to_string(static_cast<int>(world().time().time() * 100 + 0.5f)));
  }
  Routine Frames(std::string tag, int n) {
    for (int i = 0; i < n; ++i) {
      co_await NextFrame{};
      log.push_back(tag + ":" + std::to_string(world().time().frameCount()));
    }
  }
  Routine AtEnd() {
    co_await EndOfFrame{};
    log.push_back("end-of-frame:" + std::to_string(world().time().frameCount()));
  }
  Routine Until(const bool* flag) {
    co_await WaitUntil{[flag] { return *flag; }};
    log.push_back("until");
  }
  Routine Child() {
    log.push_back("child:begin");
    co_await WaitForSeconds{0.1f};
    log.push_back("child:end");
  }
  Routine Parent() {
    log.push_back("parent:begin");
    co_await Child();
    log.push_back("parent:end");
  }
  Routine StopsItself() {
    log.push_back("self:before");
    StopAllRoutines();
    co_await NextFrame{};
    log.push_back("self:after");  // never reached
  }
  void LateUpdate() override {}
};
}  // namespace

TEST(Routines, RunAtOnceUntilTheFirstWaitThenResumeOnTheGameClock) {
  World w;
  auto& r = w.CreateObject("r").AddComponent<Runner>();
  HeadlessDriver d(w, 0.1f);
  r.StartRoutine(r.Wait("a", 0.25f));
  EXPECT_EQ(r.log, (V{"a:begin"}));
  d.Step(2);
  EXPECT_EQ(r.log.size(), 1u);
  d.Step(1);
  EXPECT_EQ(r.log, (V{"a:begin", "a:end@30"}));
  EXPECT_EQ(r.runningRoutines(), 0u);
}

TEST(Routines, ANamedRestartReplacesThePendingOne) {
  World w;
  auto& r = w.CreateObject("r").AddComponent<Runner>();
  HeadlessDriver d(w, 0.1f);
  r.StartRoutine("End", r.Wait("first", 0.5f));
  d.Step(2);
  r.StartRoutine("End", r.Wait("second", 0.5f));
  r.StartRoutine("Other", r.Wait("other", 0.3f));  // other names are left alone
  EXPECT_TRUE(r.IsRoutineRunning("End"));
  d.Step(10);
  EXPECT_EQ(r.log, (V{"first:begin", "second:begin", "other:begin", "other:end@50", "second:end@70"}));
}

TEST(Routines, StopWhenTheObjectBecomesInactiveAndRefuseToStartThere) {
  World w;
  auto& parent = w.CreateObject("p");
  auto& r = w.CreateObject("r", &parent.transform()).AddComponent<Runner>();
  HeadlessDriver d(w, 0.1f);
  r.StartRoutine(r.Frames("f", 100));
  d.Step(2);
  parent.SetActive(false);
  EXPECT_EQ(r.runningRoutines(), 0u);
  EXPECT_EQ(r.StartRoutine(r.Frames("g", 1)), 0u);
  parent.SetActive(true);
  d.Step(3);
  EXPECT_EQ(r.log, (V{"f:1", "f:2"}));
}

TEST(Routines, DisablingOnlyTheComponentKeepsItsRoutines) {
  World w;
  auto& r = w.CreateObject("r").AddComponent<Runner>();
  HeadlessDriver d(w, 0.1f);
  r.StartRoutine(r.Frames("f", 2));
  r.SetEnabled(false);
  d.Step(2);
  EXPECT_EQ(r.log, (V{"f:1", "f:2"}));
}

TEST(Routines, AGameClockWaitDoesNotAdvanceAtTimeScaleZero) {
  World w;
  auto& r = w.CreateObject("r").AddComponent<Runner>();
  HeadlessDriver d(w, 0.1f);
  r.StartRoutine(r.Wait("w", 0.2f));
  w.time().SetTimeScale(0);
  d.Step(50);
  EXPECT_EQ(r.log, (V{"w:begin"}));
  w.time().SetTimeScale(1);
  d.Step(2);
  EXPECT_EQ(r.log, (V{"w:begin", "w:end@20"}));
}

TEST(Routines, NextFrameEndOfFrameAndConditions) {
  World w;
  auto& r = w.CreateObject("r").AddComponent<Runner>();
  HeadlessDriver d(w, 0.1f);
  bool flag = false;
  d.Step(1);
  r.StartRoutine(r.Frames("f", 2));
  r.StartRoutine(r.AtEnd());
  r.StartRoutine(r.Until(&flag));
  d.Step(2);
  flag = true;
  d.Step(1);
  EXPECT_EQ(r.log, (V{"f:2", "end-of-frame:2", "f:3", "until"}));
}

TEST(Routines, AwaitingARoutineRunsItAsAChild) {
  World w;
  auto& r = w.CreateObject("r").AddComponent<Runner>();
  HeadlessDriver d(w, 0.1f);
  r.StartRoutine("P", r.Parent());
  d.Step(3);
  EXPECT_EQ(r.log, (V{"parent:begin", "child:begin", "child:end", "parent:end"}));
  // Stopping the parent while the child waits stops both.
  r.log.clear();
  r.StartRoutine("P", r.Parent());
  r.StopRoutine("P");
  d.Step(3);
  EXPECT_EQ(r.log, (V{"parent:begin", "child:begin"}));
}

TEST(Routines, StoppingFromInsideANoticeOrItself) {
  World w;
  auto& r = w.CreateObject("r").AddComponent<Runner>();
  HeadlessDriver d(w, 0.1f);
  r.StartRoutine(r.StopsItself());
  d.Step(2);
  EXPECT_EQ(r.log, (V{"self:before"}));

  class Stopper : public Component {
   public:
    Runner* target = nullptr;
    void Update() override { target->StopAllRoutines(); }
  };
  r.log.clear();
  r.StartRoutine(r.Frames("f", 5));
  w.CreateObject("s").AddComponent<Stopper>().target = &r;
  d.Step(3);
  EXPECT_TRUE(r.log.empty());
}

TEST(Routines, DestroyingTheOwnerEndsItsRoutines) {
  World w;
  auto& go = w.CreateObject("r");
  auto& r = go.AddComponent<Runner>();
  HeadlessDriver d(w, 0.1f);
  r.StartRoutine(r.Frames("f", 100));
  w.Destroy(go);
  d.Step(3);
  EXPECT_EQ(w.routines().size(), 0u);
}
