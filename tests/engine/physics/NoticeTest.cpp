/*
 * Scripted changes are played on small worlds of units and trigger balls, and the notices heard
 * are compared, order included, with the lists expected. Most tests place objects, call Step() and
 * read the fixture's journal through Take(), which has to happen between steps so that one step's
 * notices are not counted with the next. Tables of cases cover when an enter begins, while the
 * larger tests compare the journal with a model worked out by plain loops. Two tests skip the
 * stepping and hand a notice straight to one object, to check which of its components hear it and
 * in what order.
 */
#include <cmath>
#include <functional>
#include <string>

#include "PhysicsFixture.h"

using namespace physics_test;
using V = std::vector<std::string>;

namespace {

// A trigger "blade" at the origin and a unit "foe" standing outside it; each case acts before each
// step and lists the enters heard per step (both sides hear each one).
struct EnterCase {
  // Also becomes part of the test's name, so it must be unique in the table and made of letters
  // and digits only.
  const char* name;
  std::function<void(PhysicsFixture&, GameObject& blade, GameObject& foe, int step)> act;
  // One count per step, and its length sets how many steps run: {1, 0, 0} is three steps with an
  // enter in the first only.
  std::vector<int> enters;
};

// GoogleTest finds this by its signature and prints the case's name in messages instead of the raw
// bytes of the struct.
void PrintTo(const EnterCase& c, std::ostream* os) {
  *os << c.name;
}

// Blade and foe both have a radius of 0.5, so they touch up to 1.0 apart on the ground: 0.5 is
// well within that, 5 far outside.
constexpr Vec3 kInside{0.5f, 0, 0};
constexpr Vec3 kOutside{5, 0, 0};

class EnterSemantics : public PhysicsFixture, public ::testing::WithParamInterface<EnterCase> {};

const EnterCase kEnterCases[] = {
    {"BeginOnceThenStay",
     [](auto&, auto&, GameObject& foe, int s) {
       if (s == 0) foe.transform().SetPosition(kInside);
     },
     {1, 0, 0}},
    {"LeaveAndComeBack",
     [](auto&, auto&, GameObject& foe, int s) { foe.transform().SetPosition(s == 1 ? kOutside : kInside); },
     {1, 0, 1}},
    {"ThroughTheBody",
     [](auto&, auto&, GameObject& foe, int s) {
       // The move is asked of the body rather than the transform, and must be carried out and
       // heard within the same step, not the one after.
       if (s == 1) foe.GetComponent<Rigidbody>()->MovePosition(kInside);
     },
     {0, 1, 0}},
    {"DisableAndReEnableWhileOverlapping",
     [](auto&, auto&, GameObject& foe, int s) {
       if (s == 0) foe.transform().SetPosition(kInside);
       if (s == 1) foe.GetComponent<CapsuleCollider>()->SetEnabled(false);
       if (s == 2) foe.GetComponent<CapsuleCollider>()->SetEnabled(true);
     },
     {1, 0, 1}},
    {"OffAndOnBetweenTwoSteps",
     [](auto&, auto&, GameObject& foe, int s) {
       if (s == 0) foe.transform().SetPosition(kInside);
       if (s == 1) {
         // No step runs while the collider is off, yet the pair counts as begun anew: step 1
         // expects an enter where mere staying would give none.
         foe.GetComponent<CapsuleCollider>()->SetEnabled(false);
         foe.GetComponent<CapsuleCollider>()->SetEnabled(true);
       }
     },
     {1, 1, 0}},
    {"HiddenAncestorOfTheTrigger",
     [](PhysicsFixture& f, GameObject& blade, GameObject& foe, int s) {
       // Null at step 0, since the arm is only made below; steps 1 and 2 rely on step 0 having
       // hung the blade on it.
       GameObject* arm = blade.transform().parent() ? &blade.transform().parent()->gameObject() : nullptr;
       if (s == 0) {
         auto& holder = f.w.CreateObject("arm");
         blade.transform().SetParent(&holder.transform());
         foe.transform().SetPosition(kInside);
       }
       if (s == 1) arm->SetActive(false);
       if (s == 2) arm->SetActive(true);
     },
     {1, 0, 1}},
    {"HiddenBodyObject",
     [](auto&, auto&, GameObject& foe, int s) {
       if (s == 0) foe.transform().SetPosition(kInside);
       if (s == 1) foe.SetActive(false);
       // Nothing is done at step 2, so the hidden foe must stay silent for two steps before it is
       // heard again.
       if (s == 3) foe.SetActive(true);
     },
     {1, 0, 0, 1}},
    {"LayersThatIgnoreEachOther",
     [](PhysicsFixture& f, GameObject& blade, GameObject& foe, int s) {
       if (s == 0) {
         blade.SetLayer(8);
         foe.SetLayer(9);
         f.phys.IgnoreLayerCollision(8, 9);
         foe.transform().SetPosition(kInside);
       }
       // Neither object moves here, so the pair has to be found from the change of rule alone.
       if (s == 2) f.phys.IgnoreLayerCollision(8, 9, false);
     },
     {0, 0, 1}},
    {"LayerChangedWhileStandingStill",
     [](PhysicsFixture& f, GameObject& blade, GameObject& foe, int s) {
       if (s == 0) {
         f.phys.IgnoreLayerCollision(8, 9);
         blade.SetLayer(8);
         foe.SetLayer(9);
         foe.transform().SetPosition(kInside);
       }
       // Only layers 8 and 9 ignore each other, so moving the foe to 10 lets the pair begin
       // without either object moving.
       if (s == 2) foe.SetLayer(10);
     },
     {0, 0, 1}},
    {"TriggerOfTheSameBodyIsNotAPair",
     [](auto&, GameObject& blade, GameObject& foe, int s) {
       if (s == 0) {
         blade.transform().SetParent(&foe.transform());
         foe.transform().SetPosition(kInside);
       }
     },
     {0, 0}},
    {"StillTouchingAfterPassingEachOtherInTheGrid",
     [](PhysicsFixture& f, GameObject&, GameObject& foe, int s) {
       // Enough others far off that the grid holds them all, not the few it pairs on their own.
       if (s == 0)
         for (int k = 0; k < 24; ++k) f.Trigger("far" + std::to_string(k), {40.0f + 3.0f * k, 1, 40});
       // From the cell after the blade's to the one before it and back: the pair is listed the
       // other way round, and is still the same pair.
       foe.transform().SetPosition(s == 1 ? Vec3{-0.9f, 0, 0} : kInside);
     },
     {1, 0, 0}},
    {"TriggerMovedIntoAStandingFoe",
     [](auto&, GameObject& blade, GameObject& foe, int s) {
       if (s == 0) foe.transform().SetPosition({3, 0, 0});
       // Only the trigger moves in this step, ending 0.2 from a foe that has stood still since
       // step 0.
       if (s == 2) blade.transform().SetPosition({2.8f, 1, 0});
     },
     {0, 0, 1}},
};

// The blade is created before the foe, so its notice is expected first in each pair. A count of 0
// expects an empty journal, which also catches notices nobody asked for.
TEST_P(EnterSemantics, EntersPerStep) {
  const EnterCase& c = GetParam();
  GameObject& blade = Trigger("blade", {0, 1, 0});
  GameObject& foe = Unit("foe", kOutside);
  for (int s = 0; s < static_cast<int>(c.enters.size()); ++s) {
    c.act(*this, blade, foe, s);
    Step();
    const V got = Take();
    V want;
    for (int k = 0; k < c.enters[s]; ++k) want.insert(want.end(), {"blade:trigger:foe", "foe:trigger:blade"});
    EXPECT_EQ(got, want) << c.name << ", step " << s;
  }
}

INSTANTIATE_TEST_SUITE_P(Physics, EnterSemantics, ::testing::ValuesIn(kEnterCases),
                         [](const auto& info) { return std::string(info.param.name); });

using Notices = PhysicsFixture;

// Ordering by position along x would put "second" ahead of "first", so the expected list holds
// only if creation decides. The units stand 1.6 apart, more than their radii together, so they
// never add a collision of their own.
TEST_F(Notices, ATriggerEnteringTwoBodiesInOneStepHearsBothInCreationOrder) {
  GameObject& blade = Trigger("blade", {0, 1, 10}, 1.0f);
  Unit("first", {0.8f, 0, 0});  // created first, lies to the right
  Unit("second", {-0.8f, 0, 0});
  Step();
  EXPECT_TRUE(Take().empty());
  blade.transform().SetPosition({0, 1, 0});
  Step();
  EXPECT_EQ(Take(), (V{"blade:trigger:first", "first:trigger:blade", "blade:trigger:second",
                       "second:trigger:blade"}));
}

// The arrow's radius of 1 and a unit's 0.5 reach 1.5: a at 0.5 and c at 0.9 are hit, b about 3
// away is not. The first hit hides the arrow, which must drop both sides of the pair with c, while
// a, the other side of the pair being told, still hears. The arrow has no ContactLog, so its own
// hits are counted in the component.
TEST_F(Notices, ATriggerSwitchedOffByANoticeHearsNoMoreOfThatStep) {
  // An arrow that hides itself on its first hit, as projectiles do.
  struct HideOnHit : Component {
    void OnTriggerEnter(Collider&) override {
      ++hits;
      gameObject().SetActive(false);
    }
    int hits = 0;
  };
  auto& arrow = w.CreateObject("arrow");
  arrow.transform().SetPosition({0, 1, 0});
  auto& s = arrow.AddComponent<SphereCollider>();
  s.SetTrigger(true);
  s.SetRadius(1);
  auto& hide = arrow.AddComponent<HideOnHit>();
  Unit("a", {0.5f, 0, 0});
  Unit("b", {-0.5f, 0, 3});
  Unit("c", {-0.9f, 0, 0});
  Step();
  EXPECT_EQ(hide.hits, 1);
  EXPECT_EQ(Take(), (V{"a:trigger:arrow"}));  // c never hears of the hidden arrow
}

TEST_F(Notices, CollisionEnterNeedsANonKinematicBody) {
  struct Case {
    bool kinematicA, kinematicB;
    bool expect;
  };
  for (const Case c : {Case{false, false, true}, Case{true, false, true}, Case{true, true, false}}) {
    std::vector<std::string> j;
    // A world for each case, so that bodies of one case cannot meet those of the next.
    World local;
    auto make = [&](const char* name, float x, bool kin) -> GameObject& {
      auto& go = local.CreateObject(name);
      go.transform().SetPosition({x, 0, 0});
      go.AddComponent<CapsuleCollider>();
      go.AddComponent<Rigidbody>().SetKinematic(kin);
      go.AddComponent<ContactLog>(&j);
      return go;
    };
    make("a", 0, c.kinematicA);
    make("b", 0.8f, c.kinematicB);
    local.Frame(0.02f);
    // The expected list holds one entry a side for both frames together, so the second must add
    // nothing.
    local.Frame(0.02f);
    EXPECT_EQ(j, (c.expect ? V{"a:collision:b", "b:collision:a"} : V{})) << c.kinematicA << c.kinematicB;
  }
}

TEST_F(Notices, CollisionTellsEachSideTheOther) {
  GameObject& a = Unit("a", {0, 0, 0});
  GameObject& b = Unit("b", {0.8f, 0, 0}, /*kinematic=*/true);
  Step();
  Take();
  // These refer to the logs' own records, so another Step() before the checks could change what
  // they show.
  const Collision& toA = a.GetComponent<ContactLog>()->last;
  const Collision& toB = b.GetComponent<ContactLog>()->last;
  EXPECT_EQ(toA.gameObject, &b);
  EXPECT_EQ(toA.rigidbody, b.GetComponent<Rigidbody>());
  EXPECT_EQ(toA.collider, b.GetComponent<CapsuleCollider>());
  EXPECT_EQ(toB.gameObject, &a);
  EXPECT_NEAR(toA.normal.x, -1, 1e-4);  // from b toward a
  EXPECT_NEAR(toB.normal.x, 1, 1e-4);
  // Centres 0.8 apart less two radii of 0.5 gives -0.2: negative means overlap, as measured before
  // the bodies are pushed apart.
  EXPECT_NEAR(toA.separation, -0.2f, 1e-4);
}

TEST_F(Notices, CopiesOfATemplateCollideAsThemselves) {
  GameObject& tmpl = Unit("tmpl", {0, 0, 0});
  // With 0.75 the copy reaches 0.75 + 0.5 = 1.25, past the blade's distance of 1.2; with the usual
  // 0.5 it would reach only 1.0 and nothing would be heard.
  tmpl.GetComponent<CapsuleCollider>()->SetRadius(0.75f);
  tmpl.SetActive(false);
  GameObject& copy = w.Instantiate(tmpl);
  copy.SetActive(true);
  copy.transform().SetPosition({0, 0, 50});
  Trigger("blade", {1.2f, 1, 50});  // reaches the copy only with its copied radius
  Step();
  EXPECT_EQ(Take(), (V{"tmpl(Clone):trigger:blade", "blade:trigger:tmpl(Clone)"}));
  // The copy's capsule and the blade; the switched-off template does not count.
  EXPECT_EQ(phys.colliderCount(), 2u);
}

}  // namespace

// An object's notice goes to its components in order, whatever mix of takers it holds: many
// objects of random make-up, each checked against a walk over all of its components.
struct Hears : Component {
  Hears(std::vector<int>* j, int i) : journal(j), id(i) {}
  void OnTriggerEnter(Collider&) override { journal->push_back(id); }
  // The sign tells a collision from a trigger enter in the same journal, so ids must start at 1: 0
  // would look alike both ways.
  void OnCollisionEnter(const Collision&) override { journal->push_back(-id); }
  std::vector<int>* journal;
  int id;
};
struct HearsTriggers : Component {
  HearsTriggers(std::vector<int>* j, int i) : journal(j), id(i) {}
  void OnTriggerEnter(Collider&) override { journal->push_back(id); }
  std::vector<int>* journal;
  int id;
};
// Overrides a callback but neither notice, so it must be passed over without disturbing the order
// of the others.
struct HearsNothing : Component {
  void Update() override {}
};

// The expected list comes from a dynamic_cast on each component, independent of how the world
// picks its takers. Disabled and destroyed components must be left out of both notices.
TEST_F(Notices, EveryLiveTakerOfAnObjectHearsInOrder) {
  // Serves only to supply a collider to pass along; no step runs, so where it stands does not
  // matter.
  GameObject& other = Unit("other", {50, 0, 0});
  Collider& otherCollider = *other.GetComponent<CapsuleCollider>();
  std::vector<int> got;
  uint64_t rng = 7;
  auto next = [&rng](uint32_t n) {
    rng = rng * 6364136223846793005ull + 1442695040888963407ull;
    // The high bits are used because the low bits of such a generator repeat after short cycles.
    return static_cast<uint32_t>(rng >> 33) % n;
  };
  for (int round = 0; round < 40; ++round) {
    auto& go = w.CreateObject("mixed");
    const int n = static_cast<int>(next(70));
    std::vector<Component*> made;
    for (int i = 0; i < n; ++i) {
      switch (next(4)) {
        case 0:
          made.push_back(&go.AddComponent<Hears>(&got, i + 1));
          break;
        case 1:
          made.push_back(&go.AddComponent<HearsTriggers>(&got, i + 1));
          break;
        case 2:
          made.push_back(&go.AddComponent<BoxCollider>());
          break;
        default:
          made.push_back(&go.AddComponent<HearsNothing>());
          break;
      }
      if (next(5) == 0) made.back()->SetEnabled(false);
    }
    for (Component* c : made)
      if (next(6) == 0) w.Destroy(*c);
    // Destruction is carried out here, before the walk below; the pointers in made may dangle from
    // now on and are not used again.
    w.FlushDestroyed();
    std::vector<int> want;
    for (const auto& c : go.components()) {
      if (!c->isActiveAndEnabled()) continue;
      if (auto* h = dynamic_cast<Hears*>(c.get())) want.push_back(h->id);
      if (auto* h = dynamic_cast<HearsTriggers*>(c.get())) want.push_back(h->id);
    }
    got.clear();
    w.SendTriggerEnter(go, otherCollider);
    EXPECT_EQ(got, want) << "round " << round;
    want.clear();
    for (const auto& c : go.components())
      if (auto* h = dynamic_cast<Hears*>(c.get()); h && h->isActiveAndEnabled()) want.push_back(-h->id);
    got.clear();
    w.SendCollisionEnter(go, Collision{});
    EXPECT_EQ(got, want) << "round " << round;
  }
}

TEST_F(Notices, ATakerAddedByANoticeHearsTheSameNotice) {
  // Added at every count around the end of the marked ones.
  struct Grows : Component {
    Grows(std::vector<int>* j, int add) : journal(j), adds(add) {}
    void OnTriggerEnter(Collider&) override {
      journal->push_back(0);
      // The list grows while the object's notice is being handed out. The object holds its
      // components by pointer, so this one stays valid as more are added.
      for (int i = 0; i < adds; ++i) gameObject().AddComponent<Hears>(journal, i + 1);
      adds = 0;
    }
    std::vector<int>* journal;
    int adds;
  };
  GameObject& other = Unit("other", {50, 0, 0});
  // The silent components shift where the new ones land: after 30 of them, Grows is the 31st added
  // and the three takers the 32nd to 34th.
  for (int before : {0, 30, 31, 32, 40}) {
    std::vector<int> got;
    auto& go = w.CreateObject("growing");
    for (int i = 0; i < before; ++i) go.AddComponent<HearsNothing>();
    go.AddComponent<Grows>(&got, 3);
    w.SendTriggerEnter(go, *other.GetComponent<CapsuleCollider>());
    EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3})) << before;
  }
}

// A crowd of balls, made far apart, all brought together in one step: every pair that began is
// heard in the order the balls were made, however they lie, whether a few pairs begin or many.
class ManyEnters : public PhysicsFixture, public ::testing::WithParamInterface<int> {};

TEST_P(ManyEnters, AreHeardInCreationOrder) {
  const int n = GetParam();
  // The area grows with the count, so the crowding stays alike: 12 balls share a square about 2.8
  // wide, 400 one 16 wide.
  const float side = 0.8f * std::sqrt(static_cast<float>(n));
  uint64_t rng = 29;
  auto uniform = [&rng] {
    rng = rng * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<float>(rng >> 40) / static_cast<float>(1u << 24);
  };
  std::vector<GameObject*> balls;
  std::vector<Vec3> at;
  for (int i = 0; i < n; ++i) {
    // Three apart with a reach of 1.0, so no pair exists before the crowd is brought together.
    balls.push_back(&Trigger("b" + std::to_string(i), {200.0f + 3.0f * static_cast<float>(i), 1, 0}));
    at.push_back({uniform() * side, 1, uniform() * side});
    if (i % 3 == 0) w.CreateObject("spacer");  // creation orders unevenly spaced
  }
  Step();
  ASSERT_TRUE(Take().empty());
  for (int i = 0; i < n; ++i) balls[i]->transform().SetPosition(at[i]);
  Step();
  V want;
  // The balls' indices rise with creation, so this double loop yields the expected order directly:
  // by the earlier ball, then the later, with the earlier one's notice first.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const Vec3 d = at[j] - at[i];
      if (glm::dot(d, d) > 1.0f) continue;  // radii of 0.5
      want.push_back("b" + std::to_string(i) + ":trigger:b" + std::to_string(j));
      want.push_back("b" + std::to_string(j) + ":trigger:b" + std::to_string(i));
    }
  // Guards against a layout where hardly anything touches; each pair gives two entries, so this
  // asks for more than ten pairs.
  EXPECT_GT(want.size(), 20u);
  EXPECT_EQ(Take(), want);
}

INSTANTIATE_TEST_SUITE_P(Physics, ManyEnters, ::testing::Values(12, 400));

TEST_F(Notices, PairsThatBeganOverManyStepsMatchAModel) {
  // Balls hop between spots too far apart to touch: the pairs touching are those on one spot, and
  // a pair begins when it was not touching the step before or one of them has been switched off
  // and on.
  constexpr int kBalls = 60, kSpots = 12, kSteps = 300;
  std::vector<GameObject*> balls;
  // The spot each ball is on now and was on at the step before, with -1 for away.
  std::vector<int> spot(kBalls, -1), was(kBalls, -1);
  // Twelve spots in rows of four, 1.5 apart against a reach of 1.0; spot 5 is at x 1.5, z 1.5.
  auto at = [](int s) { return Vec3{1.5f * static_cast<float>(s % 4), 1, 1.5f * static_cast<float>(s / 4)}; };
  for (int i = 0; i < kBalls; ++i) balls.push_back(&Trigger("b" + std::to_string(i), {100, 1, 3.0f * i}));
  uint64_t rng = 11;
  auto next = [&rng](uint32_t n) {
    rng = rng * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(rng >> 33) % n;
  };
  Step();
  Take();
  for (int s = 0; s < kSteps; ++s) {
    std::vector<bool> reborn(kBalls, false);
    for (int i = 0; i < kBalls; ++i) {
      // Rolls 0 to 2 pick a spot, perhaps the same one, 3 sends the ball away, 4 brings back only
      // one that is away, 5 switches it off and on, and 6 to 9 leave it be.
      const uint32_t roll = next(10);
      if (roll < 3) spot[i] = static_cast<int>(next(kSpots));
      if (roll == 3) spot[i] = -1;  // away
      if (roll == 4 && spot[i] < 0) spot[i] = static_cast<int>(next(kSpots));
      if (roll == 5) {
        auto* c = balls[i]->GetComponent<SphereCollider>();
        c->SetEnabled(false);
        c->SetEnabled(true);
        reborn[i] = true;
      }
      balls[i]->transform().SetPosition(spot[i] < 0 ? Vec3{100, 1, 3.0f * i} : at(spot[i]));
    }
    Step();
    V want;
    // Two balls that hop together from spot 2 to spot 7 share both was and spot, so their pair
    // goes on and nothing is heard. Two that were both away also have equal was, -1, but did not
    // touch there, hence the separate test for a negative one.
    for (int i = 0; i < kBalls; ++i)
      for (int j = i + 1; j < kBalls; ++j)
        if (spot[i] >= 0 && spot[i] == spot[j] &&
            (was[i] != was[j] || was[i] < 0 || reborn[i] || reborn[j])) {
          want.push_back("b" + std::to_string(i) + ":trigger:b" + std::to_string(j));
          want.push_back("b" + std::to_string(j) + ":trigger:b" + std::to_string(i));
        }
    ASSERT_EQ(Take(), want) << "step " << s;
    // Only after the comparison, since the model needs the spots of the step before to tell which
    // pairs began.
    was = spot;
  }
}
