#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/HeadlessDriver.h"
#include "engine/core/World.h"

using namespace engine;
using testing_support::Journal;
using testing_support::Of;
using testing_support::Recorder;
using V = std::vector<std::string>;

TEST(Notices, LifeCycleOrderOnAnActiveObject) {
  Journal j;  // outlives the world, which still notifies while tearing down
  World w;
  auto& go = w.CreateObject("a");
  go.AddComponent<Recorder>(&j, "r");
  EXPECT_EQ(Of(j, "r"), (V{"awake", "enable"}));
  w.Frame(0.02f);
  EXPECT_EQ(Of(j, "r"), (V{"awake", "enable", "start", "fixed", "update", "late"}));
  w.Frame(0.01f);  // half a fixed step: no fixed notice
  EXPECT_EQ(Of(j, "r"), (V{"awake", "enable", "start", "fixed", "update", "late", "update", "late"}));
}

TEST(Notices, DisablingStopsFrameNoticesAndReEnablingDoesNotStartAgain) {
  Journal j;
  World w;
  auto& r = w.CreateObject("a").AddComponent<Recorder>(&j, "r");
  w.Frame(0.01f);
  j.clear();
  r.SetEnabled(false);
  w.Frame(0.02f);
  r.SetEnabled(true);
  w.Frame(0.01f);
  EXPECT_EQ(Of(j, "r"), (V{"disable", "enable", "fixed", "update", "late"}));  // 0.01 left + 0.01
}

TEST(Notices, HidingAParentDisablesTheChildrensBehaviours) {
  Journal j;
  World w;
  auto& parent = w.CreateObject("parent");
  auto& child = w.CreateObject("child", &parent.transform());
  auto& grandchild = w.CreateObject("grandchild", &child.transform());
  auto& r = grandchild.AddComponent<Recorder>(&j, "g");
  w.Frame(0.01f);
  j.clear();

  parent.SetActive(false);
  EXPECT_TRUE(grandchild.activeSelf());
  EXPECT_FALSE(grandchild.activeInHierarchy());
  EXPECT_FALSE(r.isActiveAndEnabled());
  w.Frame(0.02f);
  EXPECT_EQ(Of(j, "g"), (V{"disable"}));

  // A child hidden by itself stays hidden when the parent comes back.
  child.SetActive(false);
  parent.SetActive(true);
  EXPECT_FALSE(grandchild.activeInHierarchy());
  child.SetActive(true);
  EXPECT_EQ(Of(j, "g"), (V{"disable", "enable"}));
}

TEST(Notices, ComponentAddedToAnInactiveObjectHearsNothingUntilShown) {
  Journal j;
  World w;
  auto& go = w.CreateObject("a");
  go.SetActive(false);
  go.AddComponent<Recorder>(&j, "r");
  w.Frame(0.02f);
  EXPECT_TRUE(j.empty());
  go.SetActive(true);
  EXPECT_EQ(Of(j, "r"), (V{"awake", "enable"}));
  w.Frame(0.02f);
  EXPECT_EQ(Of(j, "r"), (V{"awake", "enable", "start", "fixed", "update", "late"}));
}

TEST(Notices, DisabledComponentIsAwokenButNotEnabled) {
  Journal j;
  World w;
  auto& go = w.CreateObject("a");
  go.SetActive(false);
  auto& r = go.AddComponent<Recorder>(&j, "r");
  r.SetEnabled(false);
  go.SetActive(true);
  EXPECT_EQ(Of(j, "r"), (V{"awake"}));
  w.Frame(0.02f);
  EXPECT_EQ(Of(j, "r"), (V{"awake"}));
}

TEST(Notices, FrameNoticesRunInCreationOrderAfterReEnabling) {
  Journal j;
  World w;
  auto& a = w.CreateObject("a").AddComponent<Recorder>(&j, "a");
  w.CreateObject("b").AddComponent<Recorder>(&j, "b");
  w.Frame(0.01f);
  a.SetEnabled(false);
  a.SetEnabled(true);  // back in the list, but still first
  j.clear();
  w.Frame(0.01f);
  EXPECT_EQ(j, (V{"a:fixed", "b:fixed", "a:update", "b:update", "a:late", "b:late"}));
}

// Components switched off and on at random, many per frame: the update walk stays in creation order
// however the list's holes and re-arrivals fall.
class Counted : public Component {
 public:
  std::vector<int>* seen = nullptr;
  int id = 0;
  void Update() override { seen->push_back(id); }
};

TEST(Notices, UpdatesKeepCreationOrderThroughManyToggles) {
  World w;
  std::vector<int> seen;
  std::vector<Counted*> all;
  for (int i = 0; i < 200; ++i) {
    auto& c = w.CreateObject("c").AddComponent<Counted>();
    c.seen = &seen;
    c.id = i;
    all.push_back(&c);
  }
  uint32_t rng = 12345;
  for (int frame = 0; frame < 60; ++frame) {
    for (int k = 0; k < 25; ++k) {
      rng = rng * 1664525u + 1013904223u;
      Counted* c = all[(rng >> 8) % all.size()];
      c->SetEnabled(!c->enabled());
    }
    seen.clear();
    w.Frame(0.01f);
    std::vector<int> expected;
    for (const Counted* c : all)
      if (c->enabled()) expected.push_back(c->id);
    ASSERT_EQ(seen, expected) << "frame " << frame;
  }
}

// Frames of a pool-like churn: components hidden and shown in bursts (the list's holes now few, now
// most of it), some destroyed for good and new ones created behind them. Every walk visits exactly the
// live, enabled ones in creation order.
TEST(Notices, UpdatesKeepCreationOrderThroughChurn) {
  World w;
  std::vector<int> seen;
  std::vector<Counted*> all;
  auto make = [&] {
    auto& c = w.CreateObject("c").AddComponent<Counted>();
    c.seen = &seen;
    c.id = static_cast<int>(all.size());
    all.push_back(&c);
  };
  for (int i = 0; i < 300; ++i) make();
  uint32_t rng = 777;
  auto next = [&] { return (rng = rng * 1664525u + 1013904223u) >> 8; };
  for (int frame = 0; frame < 120; ++frame) {
    // Bursts: a quiet frame toggles a few, a busy one most of the list.
    const int toggles = frame % 10 == 3 ? 250 : static_cast<int>(next() % 12);
    for (int k = 0; k < toggles; ++k)
      if (Counted* c = all[next() % all.size()]) c->SetEnabled(!c->enabled());
    if (frame % 7 == 5)
      for (int k = 0; k < 3; ++k)
        if (Counted*& c = all[next() % all.size()]) {
          w.Destroy(c->gameObject());
          c = nullptr;
        }
    w.FlushDestroyed();
    if (frame % 5 == 1) make();
    seen.clear();
    w.Frame(0.01f);
    std::vector<int> expected;
    for (const Counted* c : all)
      if (c && c->enabled()) expected.push_back(c->id);
    ASSERT_EQ(seen, expected) << "frame " << frame;
  }
}

// Components taken out of the walks and put back at random, some also switched off and on: every walk
// visits exactly the enabled ones not resting, in creation order, however holes and returns fall.
TEST(Notices, RestingComponentsLeaveTheWalksAndComeBackInCreationOrder) {
  World w;
  std::vector<int> seen;
  std::vector<Counted*> all;
  std::vector<bool> resting;
  for (int i = 0; i < 200; ++i) {
    auto& c = w.CreateObject("c").AddComponent<Counted>();
    c.seen = &seen;
    c.id = i;
    all.push_back(&c);
    resting.push_back(false);
  }
  uint32_t rng = 4242;
  auto next = [&] { return (rng = rng * 1664525u + 1013904223u) >> 8; };
  for (int frame = 0; frame < 80; ++frame) {
    const int changes = frame % 9 == 4 ? 150 : static_cast<int>(next() % 15);
    for (int k = 0; k < changes; ++k) {
      const size_t i = next() % all.size();
      if (next() % 4 == 0) {
        // Switching off and on again also puts it back.
        all[i]->SetEnabled(!all[i]->enabled());
        if (all[i]->enabled()) resting[i] = false;
      } else {
        resting[i] = !resting[i];
        w.SetResting(*all[i], resting[i]);
        if (!all[i]->enabled()) resting[i] = false;  // not live: nothing to take out
      }
    }
    seen.clear();
    w.Frame(0.01f);
    std::vector<int> expected;
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i]->enabled() && !resting[i]) expected.push_back(all[i]->id);
    ASSERT_EQ(seen, expected) << "frame " << frame;
  }
}

// Takes another component out of the walks, or puts it back, from inside its own update.
class Rester : public Component {
 public:
  Component* other = nullptr;
  bool rest = true;
  void Update() override { world().SetResting(*other, rest); }
};

TEST(Notices, RestingDuringAWalkTakesEffectInThatWalk) {
  struct Case {
    const char* name;
    bool resterFirst;  // the rester's turn comes before the other's
    bool rest;
    V expected;  // the other's notices in the frame of the change and the next one
  };
  const Case cases[] = {
      {"taken out before its turn", true, true, V{"fixed"}},
      {"taken out after its turn", false, true, V{"fixed", "update"}},
      // Put back, it joins the walk under way at the back and is visited once.
      {"put back before its turn", true, false, V{"update", "late", "fixed", "update", "late"}},
      {"put back after its turn", false, false, V{"update", "late", "fixed", "update", "late"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Journal j;
    World w;
    Rester* rester = c.resterFirst ? &w.CreateObject("t").AddComponent<Rester>() : nullptr;
    auto& r = w.CreateObject("r").AddComponent<Recorder>(&j, "r");
    if (!rester) rester = &w.CreateObject("t").AddComponent<Rester>();
    rester->other = &r;
    rester->rest = c.rest;
    rester->SetEnabled(false);
    w.Frame(0.02f);
    if (!c.rest) w.SetResting(r, true);
    rester->SetEnabled(true);
    j.clear();
    w.Frame(0.02f);
    rester->SetEnabled(false);
    w.Frame(0.02f);
    EXPECT_EQ(Of(j, "r"), c.expected);
  }
}

// Toggles another component from inside its own notices.
class Toggler : public Component {
 public:
  Recorder* other = nullptr;
  void Update() override { other->gameObject().SetActive(!other->gameObject().activeSelf()); }
};

TEST(Notices, ObjectsToggledDuringTheUpdateWalkFollowTheirNewState) {
  Journal j;
  World w;
  auto& t = w.CreateObject("t").AddComponent<Toggler>();
  t.other = &w.CreateObject("r").AddComponent<Recorder>(&j, "r");
  w.Frame(0.01f);  // started, then hidden before its turn
  EXPECT_EQ(Of(j, "r"), (V{"awake", "enable", "start", "disable"}));
  w.Frame(0.01f);  // shown again before its turn: it runs this frame
  w.Frame(0.01f);
  EXPECT_EQ(Of(j, "r"), (V{"awake", "enable", "start", "disable", "enable", "update", "late", "disable"}));
}

TEST(Notices, ApplicationPauseAndQuit) {
  Journal j;
  World w;
  w.CreateObject("a").AddComponent<Recorder>(&j, "r");
  j.clear();
  w.PostEvent({PlatformEvent::Kind::FocusLost});
  w.PostEvent({PlatformEvent::Kind::FocusLost});  // already paused: no second notice
  w.PostEvent({PlatformEvent::Kind::FocusGained});
  w.Quit();
  w.Frame(0.01f);
  EXPECT_EQ(Of(j, "r"), (V{"pause", "resume", "quit", "start", "update", "late"}));
  EXPECT_TRUE(w.quitRequested());
  HeadlessDriver d(w);
  d.Step(5);
  EXPECT_EQ(d.framesRun(), 0u);  // a quitting world runs no more frames
}

TEST(Destruction, IsDeferredToTheEndOfTheFrameAndHandlesReadEmpty) {
  Journal j;
  World w;
  auto& go = w.CreateObject("a");
  auto& child = w.CreateObject("child", &go.transform());
  auto& r = child.AddComponent<Recorder>(&j, "r");
  Ref<GameObject> goRef(go);
  Ref<Recorder> rRef(r);
  Ref<Transform> tRef(child.transform());

  class Killer : public Component {
   public:
    Ref<GameObject> victim;
    bool stillThere = false;
    void Update() override {
      world().Destroy(*victim);
      stillThere = static_cast<bool>(victim);
    }
  };
  auto& k = w.CreateObject("k").AddComponent<Killer>();
  k.victim = goRef;
  w.Frame(0.01f);
  EXPECT_TRUE(k.stillThere);
  EXPECT_FALSE(goRef);
  EXPECT_FALSE(rRef);
  EXPECT_FALSE(tRef);
  EXPECT_EQ(Of(j, "r"), (V{"awake", "enable", "start", "update", "late", "disable", "destroy"}));
  EXPECT_EQ(w.objectCount(), 1u);
  EXPECT_EQ(w.Find("a"), nullptr);
}

TEST(Destruction, ReusedSlotsDoNotRevivePreviousHandles) {
  World w;
  auto& a = w.CreateObject("a");
  Ref<GameObject> old(a);
  w.Destroy(a);
  w.FlushDestroyed();
  auto& b = w.CreateObject("b");  // likely reuses a's slot
  EXPECT_FALSE(old);
  EXPECT_EQ(Ref<GameObject>(b).get(), &b);
}

// A dying tree's own notices may change it: what they move out survives, what they add under it
// goes with it.
TEST(Destruction, ChangesMadeToTheTreeByItsOwnNoticesAreRespected) {
  enum class Edit { None, MoveOut, AddUnder, Both };
  class Editor : public Component {
   public:
    Edit edit = Edit::None;
    Transform* keep = nullptr;      // moved out to the survivor
    Transform* survivor = nullptr;  // outside the dying tree
    Ref<GameObject> added;
    void OnDestroy() override {
      if (edit == Edit::MoveOut || edit == Edit::Both) keep->SetParent(survivor);
      if (edit == Edit::AddUnder || edit == Edit::Both) added = world().CreateObject("late", &transform());
    }
  };
  struct Case {
    Edit edit;
    bool keptSurvives, addedSurvives;
  };
  const Case cases[] = {
      {Edit::None, false, false},
      {Edit::MoveOut, true, false},
      {Edit::AddUnder, false, false},
      {Edit::Both, true, false},
  };
  for (const Case& c : cases) {
    World w;
    auto& survivor = w.CreateObject("survivor");
    auto& root = w.CreateObject("root");
    auto& mid = w.CreateObject("mid", &root.transform());
    auto& keep = w.CreateObject("keep", &mid.transform());
    w.CreateObject("leaf", &keep.transform());
    auto& e = mid.AddComponent<Editor>();
    e.edit = c.edit;
    e.keep = &keep.transform();
    e.survivor = &survivor.transform();
    Ref<GameObject> keepRef(keep), rootRef(root);
    w.Destroy(root);
    w.FlushDestroyed();
    const int editCase = static_cast<int>(c.edit);
    EXPECT_FALSE(rootRef) << editCase;
    EXPECT_EQ(static_cast<bool>(keepRef), c.keptSurvives) << editCase;
    EXPECT_EQ(static_cast<bool>(e.added), c.addedSurvives) << editCase;
    EXPECT_EQ(w.objectCount(), 1u + (c.keptSurvives ? 2u : 0u)) << editCase;
    EXPECT_EQ(survivor.transform().childCount(), c.keptSurvives ? 1u : 0u) << editCase;
  }
}

// When the world itself goes, every scene's objects still hear their notices, and one destroyed
// earlier in that teardown is gone for the ones after it: handles read empty, searches miss it.
TEST(Destruction, AWorldGoingTellsEveryComponentAndTheGoneStayGone) {
  class Witness : public Component {
   public:
    Journal* j = nullptr;
    std::string id;
    Ref<GameObject> other;
    std::string otherTag;
    void OnDisable() override { j->push_back(id + ":disable"); }
    void OnDestroy() override {
      j->push_back(id + ":destroy other=" + (other ? "there" : "gone") +
                   " tagged=" + (world().FindWithTag(otherTag) ? "found" : "none"));
    }
  };
  Journal j;
  {
    World w;
    auto& first = w.CreateObject("first");
    first.SetTag("First");
    auto& a = w.CreateObject("a", &first.transform()).AddComponent<Witness>();
    auto& second = w.CreateObject("second");
    second.SetTag("Second");
    auto& b = w.CreateObject("b", &second.transform()).AddComponent<Witness>();
    a.j = b.j = &j;
    a.id = "a";
    b.id = "b";
    a.other = second;
    a.otherTag = "Second";
    b.other = first;
    b.otherTag = "First";
    w.Frame(0.01f);
  }
  EXPECT_EQ(j, (V{"a:disable", "a:destroy other=there tagged=found", "b:disable",
                  "b:destroy other=gone tagged=none"}));
}

TEST(Destruction, DestroyingOneComponentLeavesTheObject) {
  Journal j;
  World w;
  auto& go = w.CreateObject("a");
  auto& r = go.AddComponent<Recorder>(&j, "r");
  w.Destroy(r);
  w.Frame(0.01f);
  EXPECT_EQ(Of(j, "r"), (V{"awake", "enable", "start", "update", "late", "disable", "destroy"}));
  EXPECT_EQ(go.GetComponent<Recorder>(), nullptr);
  EXPECT_TRUE(go.activeInHierarchy());
}

// A transform goes only with its object: asking to destroy it alone is refused and says so, and the
// object, its children and their placement stay.
TEST(Destruction, ATransformAloneIsNotDestroyed) {
  World w;
  auto& go = w.CreateObject("a");
  auto& child = w.CreateObject("b", &go.transform());
  go.transform().SetLocalPosition({1, 2, 3});
  w.Destroy(go.transform());
  w.Frame(0.01f);
  EXPECT_TRUE(w.log().Contains("destroy the object instead"));
  EXPECT_FALSE(go.destroyed());
  EXPECT_EQ(child.transform().parent(), &go.transform());
  EXPECT_EQ(child.transform().position(), Vec3(1, 2, 3));
  EXPECT_EQ(Ref<Transform>(&go.transform()).get(), &go.transform());
}

TEST(Lookups, ByTagNameChildAndUpTheHierarchy) {
  World w;
  auto& root = w.CreateObject("Root");
  auto& arm = w.CreateObject("Arm", &root.transform());
  auto& hand = w.CreateObject("Hand", &arm.transform());
  auto& r = root.AddComponent<Recorder>(nullptr, "r");
  auto& gc1 = w.CreateObject("GC");
  auto& gc2 = w.CreateObject("GC");
  gc1.SetTag("GameController");
  gc2.SetTag("GameController");

  EXPECT_EQ(w.FindWithTag("GameController"), &gc1);  // creation order
  gc1.SetActive(false);
  EXPECT_EQ(w.FindWithTag("GameController"), &gc2);  // only active ones
  EXPECT_EQ(w.FindObjectsWithTag("GameController").size(), 1u);
  EXPECT_EQ(w.FindWithTag("Nothing"), nullptr);

  EXPECT_EQ(w.Find("Hand"), &hand);
  EXPECT_EQ(w.Find("Root/Arm/Hand"), &hand);
  EXPECT_EQ(root.transform().Find("Arm/Hand"), &hand.transform());
  EXPECT_EQ(root.transform().Find("Hand"), nullptr);  // not a direct child
  EXPECT_EQ(root.transform().FindDeep("Hand"), &hand.transform());
  EXPECT_EQ(hand.GetComponentInParent<Recorder>(), &r);
  EXPECT_EQ(root.GetComponentInChildren<Recorder>(), &r);
  arm.SetActive(false);
  EXPECT_EQ(w.Find("Hand"), nullptr);
}

// Tagging, untagging, re-tagging and destroying in a shuffled order, checked against a plain model: the
// lists keep creation order throughout (the holes left by removals must never show or misplace anyone).
TEST(Lookups, TagListsKeepCreationOrderThroughRetagsAndDestruction) {
  World w;
  const std::vector<std::string> tags = {"Untagged", "Player", "Shield"};
  std::vector<GameObject*> objects;
  std::vector<size_t> model;  // tag index of each object; npos once destroyed
  for (int i = 0; i < 300; ++i) {
    objects.push_back(&w.CreateObject("o" + std::to_string(i)));
    model.push_back(0);
  }
  auto expect = [&](const char* when) {
    for (size_t t = 1; t < tags.size(); ++t) {
      std::vector<GameObject*> want;
      for (size_t i = 0; i < objects.size(); ++i)
        if (model[i] == t) want.push_back(objects[i]);
      EXPECT_EQ(w.FindObjectsWithTag(tags[t]), want) << tags[t] << " " << when;
      EXPECT_EQ(w.FindWithTag(tags[t]), want.empty() ? nullptr : want.front()) << tags[t] << " " << when;
    }
    EXPECT_EQ(w.FindWithTag("Untagged"), nullptr) << when;
  };
  uint32_t state = 7;
  auto next = [&](uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  };
  for (int round = 0; round < 4; ++round) {
    for (int k = 0; k < 400; ++k) {
      const size_t i = next(static_cast<uint32_t>(objects.size()));
      if (model[i] == std::string::npos) continue;
      const size_t t = next(static_cast<uint32_t>(tags.size()));
      objects[i]->SetTag(tags[t]);
      model[i] = t;
      EXPECT_EQ(objects[i]->tag(), tags[t]);
      EXPECT_TRUE(objects[i]->CompareTag(tags[t]));
      EXPECT_FALSE(objects[i]->CompareTag(tags[(t + 1) % tags.size()]));
    }
    expect("after re-tagging");
    // Destroy most of the rest: removals far outnumber the survivors, so the lists are packed.
    for (size_t i = 0; i < objects.size(); ++i)
      if (model[i] != std::string::npos && next(4) != 0) {
        w.Destroy(*objects[i]);
        model[i] = std::string::npos;
      }
    w.FlushDestroyed();
    for (size_t i = 0; i < objects.size(); ++i)
      if (model[i] == std::string::npos) {  // its place taken by a new object, at the end of the order
        objects[i] = nullptr;
      }
    std::vector<GameObject*> kept;
    std::vector<size_t> keptModel;
    for (size_t i = 0; i < objects.size(); ++i)
      if (objects[i]) kept.push_back(objects[i]), keptModel.push_back(model[i]);
    objects = kept;
    model = keptModel;
    expect("after destruction");
    for (int i = 0; i < 200; ++i) {
      objects.push_back(&w.CreateObject("n"));
      model.push_back(0);
      EXPECT_EQ(objects.back()->tag(), "Untagged");
    }
  }
}

TEST(Lookups, FindObjectsOfTypeSkipsInactiveUnlessAsked) {
  World w;
  w.CreateObject("a").AddComponent<Recorder>(nullptr, "a");
  auto& b = w.CreateObject("b");
  b.AddComponent<Recorder>(nullptr, "b");
  b.SetActive(false);
  EXPECT_EQ(w.FindObjectsOfType<Recorder>().size(), 1u);
  EXPECT_EQ(w.FindObjectsOfType<Recorder>(true).size(), 2u);
}
