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

// Finished routines' records and frames are used again: nothing of a finished routine (its name, its
// wait, its condition, its owner) may reach the one started after it.
TEST(Routines, AReusedRecordCarriesNothingOver) {
  World w;
  auto& a = w.CreateObject("a").AddComponent<Runner>();
  auto& b = w.CreateObject("b").AddComponent<Runner>();
  HeadlessDriver d(w, 0.1f);
  bool never = false;
  const std::string longName = "AFarLongerNameThanFifteenCharacters";
  for (int round = 0; round < 3; ++round) {
    a.log.clear();
    b.log.clear();
    const uint64_t startFrame = w.time().frameCount();
    a.StartRoutine(longName, a.Until(&never));
    a.StartRoutine("Short", a.Frames("f", 1));
    d.Step(2);  // "Short" has finished: its record is free
    a.StopRoutine(longName);
    d.Step(1);  // and now the long-named one's
    EXPECT_FALSE(a.IsRoutineRunning(longName));
    EXPECT_EQ(a.runningRoutines(), 0u);
    // Started on another owner after both were freed: a 0.3 s wait, no condition, no name.
    b.StartRoutine(b.Wait("w", 0.3f));
    EXPECT_FALSE(b.IsRoutineRunning(longName));
    EXPECT_FALSE(b.IsRoutineRunning("Short"));
    a.StopAllRoutines();  // must not reach b's routine through a stale owner
    d.Step(2);
    EXPECT_EQ(b.log, (V{"w:begin"})) << round;
    d.Step(2);
    ASSERT_EQ(b.log.size(), 2u) << round;
    EXPECT_EQ(b.runningRoutines(), 0u);
    EXPECT_EQ(a.log, (V{"f:" + std::to_string(startFrame + 1)})) << round;
  }
}

// One owner's running routines: stopping by name, by id and all leaves exactly the rest running.
TEST(Routines, StoppingAmongSeveralOfOneOwner) {
  struct Case {
    const char* stop;  // a name, "#n" for the n-th started (by id), or "*" for all
    V namedLeft;
    bool unnamedLeft;
  };
  const Case cases[] = {
      {"A", {"B", "C", "D"}, true},
      {"B", {"A", "C", "D"}, true},
      {"D", {"A", "B", "C"}, true},
      {"#0", {"B", "C", "D"}, true},
      {"#2", {"A", "B", "D"}, true},
      {"#4", {"A", "B", "C", "D"}, false},
      {"*", {}, false},
  };
  for (const Case& c : cases) {
    World w;
    auto& r = w.CreateObject("r").AddComponent<Runner>();
    HeadlessDriver d(w, 0.1f);
    bool never = false;
    std::vector<RoutineId> ids;
    for (const char* n : {"A", "B", "C", "D"}) ids.push_back(r.StartRoutine(n, r.Until(&never)));
    ids.push_back(r.StartRoutine(r.Until(&never)));  // unnamed
    const std::string stop = c.stop;
    if (stop == "*")
      r.StopAllRoutines();
    else if (stop[0] == '#')
      r.StopRoutine(ids[static_cast<size_t>(stop[1] - '0')]);
    else
      r.StopRoutine(stop);
    V left;
    for (const char* n : {"A", "B", "C", "D"})
      if (r.IsRoutineRunning(n)) left.push_back(n);
    EXPECT_EQ(left, c.namedLeft) << stop;
    EXPECT_EQ(r.runningRoutines(), c.namedLeft.size() + (c.unnamedLeft ? 1 : 0)) << stop;
    d.Step(1);
    EXPECT_EQ(w.routines().size(), r.runningRoutines()) << stop;
  }
}

// Waits that end in the same frame resume in the order their routines started, whatever the wait
// (clock, next frame, condition) and however long each was.
TEST(Routines, WaitsEndingTogetherResumeInStartOrder) {
  World w;
  auto& r = w.CreateObject("r").AddComponent<Runner>();
  HeadlessDriver d(w, 0.1f);
  bool flag = false;
  d.Step(1);                          // t = 0.1
  r.StartRoutine(r.Wait("a", 0.3f));  // due at 0.4
  r.StartRoutine(r.Until(&flag));     // polled every frame
  d.Step(1);                          // t = 0.2
  r.StartRoutine(r.Wait("b", 0.2f));  // due at 0.4, started later, shorter wait
  r.StartRoutine(r.Frames("f", 3));   // frames 3, 4, 5
  d.Step(1);                          // t = 0.3
  r.StartRoutine(r.Wait("c", 0.1f));  // due at 0.4, shortest of all
  flag = true;
  r.log.clear();
  d.Step(1);  // t = 0.4, frame 4
  EXPECT_EQ(r.log, (V{"a:end@40", "until", "b:end@40", "f:4", "c:end@40"}));
}

// A stopped routine's record is used again for the next one started; whatever the stopped one was
// waiting for must not wake its successor, however many have been stopped while waiting.
TEST(Routines, AStoppedWaitNeverWakesTheRoutineAfterIt) {
  class Relay : public Component {
   public:
    Runner* target = nullptr;
    int stopInLateUpdate = -1;  // frame to stop the target's routines in
    void LateUpdate() override {
      if (static_cast<int>(world().time().frameCount()) == stopInLateUpdate) target->StopAllRoutines();
    }
  };
  struct Case {
    const char* what;
    int stoppedFirst;  // routines started and stopped while waiting, before the one that must wait
    bool polled;       // the stopped ones wait for frames (else on the clock)
  };
  const Case cases[] = {
      {"one clock wait", 1, false},
      {"many clock waits", 300, false},
      {"one frame wait", 1, true},
      {"many frame waits", 300, true},
  };
  for (const Case& c : cases) {
    World w;
    auto& r = w.CreateObject("r").AddComponent<Runner>();
    auto& relay = w.CreateObject("relay").AddComponent<Relay>();
    relay.target = &r;
    HeadlessDriver d(w, 0.1f);
    d.Step(1);
    for (int i = 0; i < c.stoppedFirst; ++i) {
      if (c.polled)
        r.StartRoutine(r.Frames("x", 100));
      else
        r.StartRoutine(r.Wait("x", 0.2f + 0.001f * static_cast<float>(i % 7)));
    }
    // Stopped after this frame's routine stage, so their records are still filed when freed.
    relay.stopInLateUpdate = static_cast<int>(w.time().frameCount()) + 1;
    d.Step(2);
    r.log.clear();
    r.StartRoutine(r.Wait("late", 1.0f));  // t = 0.3: reuses a freed record; due at 1.3
    d.Step(9);
    EXPECT_EQ(r.log, (V{"late:begin"})) << c.what;
    d.Step(1);
    EXPECT_EQ(r.log, (V{"late:begin", "late:end@130"})) << c.what;
    EXPECT_EQ(w.routines().size(), 0u) << c.what;
  }
}

// Routines stopped in any order within a frame: the frames go at its end in the order the routines
// started (their locals' destructors run then), and the ones left keep running.
TEST(Routines, StoppedFramesGoInStartOrderAndTheRestRunOn) {
  struct Leaves {
    std::vector<int>* log;
    int id;
    ~Leaves() { log->push_back(id); }
  };
  class Holder : public Component {
   public:
    std::vector<int>* gone = nullptr;
    int ticks = 0;
    Routine Hold(int id) {
      Leaves l{gone, id};
      for (;;) {
        co_await NextFrame{};
        ++ticks;
      }
    }
  };
  struct Case {
    const char* what;
    std::vector<int> stop;  // indices of the routines stopped, in the order stopped
  };
  const Case cases[] = {
      {"none", {}},
      {"one in the middle", {4}},
      {"backwards", {9, 7, 5, 3, 1}},
      {"scattered", {6, 0, 8, 2}},
      {"first and last", {9, 0}},
      {"all backwards", {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
  };
  for (const Case& c : cases) {
    std::vector<int> gone;  // outlives the world, whose end takes the frames left
    World w;
    HeadlessDriver d(w, 0.1f);
    std::vector<Holder*> holders;
    std::vector<RoutineId> ids;
    for (int i = 0; i < 10; ++i) {
      auto& h = w.CreateObject("h").AddComponent<Holder>();
      h.gone = &gone;
      ids.push_back(h.StartRoutine(h.Hold(i)));
      holders.push_back(&h);
    }
    d.Step(1);
    for (int i : c.stop) holders[static_cast<size_t>(i)]->StopRoutine(ids[static_cast<size_t>(i)]);
    d.Step(1);
    std::vector<int> want = c.stop;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(gone, want) << c.what;
    EXPECT_EQ(w.routines().size(), 10 - c.stop.size()) << c.what;
    // Started after the sweep, into the freed records: all run alongside the ones left.
    for (int i : c.stop) {
      Holder& h = *holders[static_cast<size_t>(i)];
      h.ticks = -100;
      h.StartRoutine(h.Hold(100 + i));
    }
    d.Step(2);
    for (int i = 0; i < 10; ++i) {
      const bool restarted = std::find(c.stop.begin(), c.stop.end(), i) != c.stop.end();
      EXPECT_EQ(holders[static_cast<size_t>(i)]->ticks, restarted ? -98 : 4) << c.what << " " << i;
    }
    EXPECT_EQ(w.routines().size(), 10u) << c.what;
    // And all of them stopped, newest owner first: again in start order, the restarted ones last.
    gone.clear();
    for (size_t i = holders.size(); i-- > 0;) holders[i]->StopAllRoutines();
    d.Step(1);
    want.clear();
    for (int i = 0; i < 10; ++i)
      if (std::find(c.stop.begin(), c.stop.end(), i) == c.stop.end()) want.push_back(i);
    for (int i : c.stop) want.push_back(100 + i);
    EXPECT_EQ(gone, want) << c.what;
    EXPECT_EQ(w.routines().size(), 0u) << c.what;
  }
}
