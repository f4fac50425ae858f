#include <algorithm>
#include <set>
#include <utility>

#include "PhysicsFixture.h"

using namespace physics_test;

namespace {

// Counts trigger enters per pair of objects.
class EnterCount : public Component {
 public:
  explicit EnterCount(std::set<std::pair<int, int>>* s, int id) : seen(s), me(id) {}
  void OnTriggerEnter(Collider& other) override {
    const int them = other.gameObject().GetComponent<EnterCount>()->me;
    seen->insert({std::min(me, them), std::max(me, them)});
  }
  std::set<std::pair<int, int>>* seen;
  int me;
};

struct Ball {
  Vec3 at;
  float radius;
};

// A small seeded source of floats in [0, 1), the same on every platform.
struct Uniform {
  uint64_t state;
  float operator()() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<float>(state >> 40) / static_cast<float>(1u << 24);
  }
};

// Trigger balls of mixed sizes (some far wider than the rest) strewn over a field that crosses the
// origin; every touching pair, and only those, is heard, whatever the grid's cell size.
class BroadPhase : public ::testing::TestWithParam<float> {};

TEST_P(BroadPhase, FindsExactlyTheTouchingPairs) {
  Uniform uniform{12345};
  std::vector<Ball> balls;
  for (int i = 0; i < 400; ++i) {
    const float r = i % 50 == 0 ? 6.0f : 0.2f + uniform();
    balls.push_back({{uniform() * 60 - 30, uniform() * 4, uniform() * 60 - 30}, r});
  }
  World w;
  PhysicsWorld& phys = w.GetSystem<PhysicsWorld>();
  phys.SetCellSize(GetParam());
  std::set<std::pair<int, int>> seen;
  for (int i = 0; i < static_cast<int>(balls.size()); ++i) {
    auto& go = w.CreateObject("ball");
    go.transform().SetPosition(balls[i].at);
    auto& s = go.AddComponent<SphereCollider>();
    s.SetRadius(balls[i].radius);
    s.SetTrigger(true);
    go.AddComponent<EnterCount>(&seen, i);
  }
  w.Frame(w.time().fixedDeltaTime());
  std::set<std::pair<int, int>> expected;
  for (size_t i = 0; i < balls.size(); ++i)
    for (size_t j = i + 1; j < balls.size(); ++j) {
      const float r = balls[i].radius + balls[j].radius;
      const Vec3 d = balls[i].at - balls[j].at;
      if (glm::dot(d, d) <= r * r) expected.insert({static_cast<int>(i), static_cast<int>(j)});
    }
  EXPECT_GT(expected.size(), 100u);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(phys.overlappingPairs(), expected.size());
}

// 0: the grid picks its own cell; small cells put many balls outside the grid; a huge one puts
// everything in a few cells.
INSTANTIATE_TEST_SUITE_P(Physics, BroadPhase, ::testing::Values(0.0f, 0.5f, 3.0f, 500.0f));

// Hears each enter as it comes, so that a pair heard twice shows.
class EnterList : public Component {
 public:
  EnterList(std::vector<std::pair<int, int>>* l, int id) : heard(l), me(id) {}
  void OnTriggerEnter(Collider& other) override {
    const int them = other.gameObject().GetComponent<EnterList>()->me;
    if (me < them) heard->push_back({me, them});
  }
  std::vector<std::pair<int, int>>* heard;
  int me;
};

// A crowd drifting about for several steps, growing halfway: each step hears exactly the pairs
// that touch now and did not at the step before, each once, however many pairs went on.
TEST(BroadPhaseOverSteps, HearsOnlyThePairsThatBeganEachOnce) {
  Uniform uniform{777};
  World w;
  std::vector<std::pair<int, int>> heard;
  std::vector<GameObject*> balls;
  auto add = [&](int count) {
    for (int i = 0; i < count; ++i) {
      auto& go = w.CreateObject("ball");
      go.transform().SetPosition({uniform() * 20, 0, uniform() * 20});
      auto& s = go.AddComponent<SphereCollider>();
      s.SetRadius(0.5f);
      s.SetTrigger(true);
      go.AddComponent<EnterList>(&heard, static_cast<int>(balls.size()));
      balls.push_back(&go);
    }
  };
  auto touching = [&] {
    std::set<std::pair<int, int>> out;
    for (size_t i = 0; i < balls.size(); ++i)
      for (size_t j = i + 1; j < balls.size(); ++j) {
        const Vec3 d = balls[i]->transform().position() - balls[j]->transform().position();
        if (glm::dot(d, d) <= 1.0f) out.insert({static_cast<int>(i), static_cast<int>(j)});
      }
    return out;
  };
  add(150);
  std::set<std::pair<int, int>> before;
  size_t kept = 0;
  for (int step = 0; step < 8; ++step) {
    if (step == 4) add(250);
    for (GameObject* b : balls)
      b->transform().SetPosition(b->transform().position() + Vec3(uniform() - 0.5f, 0, uniform() - 0.5f));
    heard.clear();
    w.Frame(w.time().fixedDeltaTime());
    const std::set<std::pair<int, int>> now = touching();
    std::vector<std::pair<int, int>> began;
    for (const auto& p : now)
      if (!before.count(p)) began.push_back(p);
    for (const auto& p : now) kept += before.count(p);
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, began) << "step " << step;
    before = now;
  }
  EXPECT_GT(kept, 100u);  // many pairs went on from step to step
}

}  // namespace

namespace {

// A unit's body against a weapon box turned about the vertical, probed just inside and just
// outside the reach of the body along the box's width, its length and past a corner, at several
// headings: heard exactly when they touch.
class TurnedWeapon : public physics_test::PhysicsFixture {};

TEST_F(TurnedWeapon, IsHeardExactlyWhenABodyReachesIt) {
  struct Probe {
    float across, along;  // from the box's centre in its own frame
    bool touches;
  };
  // Box 0.3 wide and 1.2 long; bodies of radius 0.5, tall enough to span its height.
  const Probe probes[] = {
      {0.60f, 0, true},       {0.70f, 0, false},     {-0.60f, 0, true},    {0, 1.05f, true},
      {0, 1.15f, false},      {0, -1.05f, true},     {0.45f, 0.90f, true}, {0.53f, 0.98f, false},
      {-0.45f, -0.90f, true}, {0.15f, 1.15f, false},
  };
  const float headings[] = {0, 30, 90, 135, 200, 290};
  std::vector<std::string> expected;
  int n = 0;
  for (float heading : headings) {
    const Quat turn = glm::angleAxis(glm::radians(heading), kUp);
    for (const Probe& p : probes) {
      const std::string id = std::to_string(n);
      const Vec3 centre{40.0f * static_cast<float>(n % 8), 1, 40.0f * static_cast<float>(n / 8)};
      auto& weapon = w.CreateObject("weapon" + id);
      weapon.transform().SetPosition(centre);
      weapon.transform().SetRotation(turn);
      auto& box = weapon.AddComponent<BoxCollider>();
      box.SetSize({0.3f, 0.3f, 1.2f});
      box.SetTrigger(true);
      weapon.AddComponent<physics_test::ContactLog>(&journal);
      const Vec3 at = centre + turn * Vec3{p.across, 0, p.along};
      Unit("unit" + id, {at.x, 0, at.z}, true);
      if (p.touches) {
        expected.push_back("unit" + id + ":trigger:weapon" + id);
        expected.push_back("weapon" + id + ":trigger:unit" + id);
      }
      ++n;
    }
  }
  Step();
  std::vector<std::string> heard = Take();
  std::sort(heard.begin(), heard.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(heard, expected);
}

}  // namespace
