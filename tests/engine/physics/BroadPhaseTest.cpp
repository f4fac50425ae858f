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

// Trigger balls of mixed sizes (some far wider than the rest) strewn over a field that crosses the
// origin; every touching pair, and only those, is heard, whatever the grid's cell size.
class BroadPhase : public ::testing::TestWithParam<float> {};

TEST_P(BroadPhase, FindsExactlyTheTouchingPairs) {
  uint64_t rng = 12345;
  auto uniform = [&rng] {
    rng ^= rng << 13;
    rng ^= rng >> 7;
    rng ^= rng << 17;
    return static_cast<float>(rng >> 40) / static_cast<float>(1u << 24);
  };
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

}  // namespace
