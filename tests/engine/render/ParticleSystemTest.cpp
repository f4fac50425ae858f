/*
 * Drives a particle system by hand through Simulate and checks emission, looping, stopping,
 * seeding, shapes, motion and the values that follow a particle's lifetime. The fixture builds
 * each effect on a hidden object, configures it, and shows the object to start it; a test then
 * steps time and reads the particle list. Fields that shape emission have to be set before the
 * step that emits, since the particles are born inside Simulate. The last test recomputes each
 * step independently and compares the results bit for bit.
 */
#include "engine/render/ParticleSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/core/World.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::ParticleSystem;
using engine::Vec3;

class ParticleSystemTest : public ::testing::Test {
 protected:
  // Built hidden, set up, then shown: showing it is what plays it.
  ParticleSystem& Effect(const std::function<void(ParticleSystem&)>& setUp, Vec3 at = Vec3(0)) {
    GameObject& go = world.CreateObject("effect");
    go.SetActive(false);
    go.transform().SetPosition(at);
    auto& ps = go.AddComponent<ParticleSystem>();
    // These defaults come before setUp so that a test can override them. A lifetime of 10 s
    // outlasts the short runs, so counts change through emission and not through deaths, and a
    // rate of 0 leaves just the bursts.
    ps.startLifetime = {10, 10};
    ps.rateOverTime = 0;
    setUp(ps);
    go.SetActive(true);
    return ps;
  }
  static void Run(ParticleSystem& ps, float seconds, float step = 0.1f) {
    // Rounds the step count because a float quotient can fall just under a whole number, and
    // truncating it would lose a step.
    for (int i = 0, n = static_cast<int>(std::lround(seconds / step)); i < n; ++i) ps.Simulate(step);
  }

  engine::World world{7};
};

TEST_F(ParticleSystemTest, OneCycleEmitsItsBurstsAndRateThenEndsWhenTheLastParticleDies) {
  ParticleSystem& ps = Effect([](ParticleSystem& p) {
    p.duration = 1;
    p.rateOverTime = 10;
    p.bursts = {{0, 5}, {0.5f, 3}};
    p.startLifetime = {2, 2};
  });
  EXPECT_TRUE(ps.isEmitting());
  ps.Simulate(0.05f);
  EXPECT_EQ(ps.particleCount(), 5);  // the burst at 0 goes off in the first step
  // At 1.55 s the 1 s cycle is over, while the oldest particles, which live 2 s, are still there:
  // 5 and 3 from the bursts and 10 from the rate.
  Run(ps, 1.5f);
  EXPECT_FALSE(ps.isEmitting());
  EXPECT_EQ(ps.particleCount(), 5 + 3 + 10);
  EXPECT_TRUE(ps.isPlaying());  // still showing what it emitted
  // At 3.55 s even a particle born at the end of the cycle, near 1 s, has outlived its 2 s.
  Run(ps, 2.0f);
  EXPECT_EQ(ps.particleCount(), 0);
  EXPECT_FALSE(ps.isPlaying());
}

TEST_F(ParticleSystemTest, LoopingRepeatsBurstsEveryCycleUpToTheCap) {
  ParticleSystem& ps = Effect([](ParticleSystem& p) {
    p.looping = true;
    p.duration = 1;
    p.bursts = {{0, 4}};
    p.maxParticles = 10;
  });
  // Bursts at 0 and 1 s give 8 particles. The third, at 2 s, would make 12 and is cut off at the
  // cap of 10.
  Run(ps, 1.5f);
  EXPECT_EQ(ps.particleCount(), 8);
  EXPECT_TRUE(ps.isEmitting());
  Run(ps, 1.0f);
  EXPECT_EQ(ps.particleCount(), 10);
  ps.Play();  // already playing: no restart
  // After 2.5 s a 1 s cycle is half way through; a restart would have put the time back to 0.
  EXPECT_GT(ps.time(), 0.4f);
}

TEST_F(ParticleSystemTest, StopLetsParticlesLiveHidingClearsAndShowingPlaysAgain) {
  ParticleSystem& ps = Effect([](ParticleSystem& p) {
    p.looping = true;
    p.rateOverTime = 20;
  });
  Run(ps, 0.5f);
  const int alive = ps.particleCount();
  ASSERT_GT(alive, 0);
  ps.Stop();
  Run(ps, 0.5f);
  // With emission stopped and lifetimes of 10 s, the count can neither grow nor shrink here.
  EXPECT_EQ(ps.particleCount(), alive);
  EXPECT_TRUE(ps.isPlaying());
  ps.Stop(true);
  EXPECT_FALSE(ps.isPlaying());

  ps.Play();
  Run(ps, 0.5f);
  ps.gameObject().SetActive(false);  // an effect bank takes a hidden effect as free
  EXPECT_FALSE(ps.isPlaying());
  ps.gameObject().SetActive(true);
  EXPECT_TRUE(ps.isEmitting());
}

TEST_F(ParticleSystemTest, SameSeedReplaysTheSameEffectAndCopiesDiffer) {
  auto setUp = [](ParticleSystem& p) {
    p.shape = ParticleSystem::EmitShape::Sphere;
    p.shapeRadius = 1;
    p.startSpeed = {1, 3};
    p.startSize = {0.1f, 0.5f};
    p.startColorAlt = {1, 0, 0, 1};
    p.bursts = {{0, 30}};
  };
  auto positions = [](const ParticleSystem& p) {
    std::vector<float> v;
    // Takes one number each from position, velocity, size and colour, so a difference in any of
    // these random draws shows.
    for (const auto& q : p.particles()) v.insert(v.end(), {q.position.x, q.velocity.y, q.size, q.color.g});
    return v;
  };
  ParticleSystem& a = Effect([&](ParticleSystem& p) {
    setUp(p);
    p.randomSeed = 42;
  });
  ParticleSystem& b = Effect([&](ParticleSystem& p) {
    setUp(p);
    p.randomSeed = 42;
  });
  a.Simulate(0.1f);
  b.Simulate(0.1f);
  ASSERT_EQ(a.particleCount(), 30);
  EXPECT_EQ(positions(a), positions(b));

  // No seed is set here, and the copy is made before either system has stepped. Both therefore
  // have the same settings, and the difference has to come from their random streams.
  ParticleSystem& c = Effect(setUp);
  GameObject& copy = world.Instantiate(c.gameObject());
  auto* d = copy.GetComponent<ParticleSystem>();
  ASSERT_NE(d, nullptr);
  c.Simulate(0.1f);
  d->Simulate(0.1f);
  ASSERT_EQ(d->particleCount(), 30);
  EXPECT_NE(positions(c), positions(*d));

  // A second play of the same system is a new effect, not a replay of the first.
  const auto first = positions(a);
  // Clearing first leaves just the new burst of 30, so the two lists have equal length and differ
  // by their values.
  a.Stop(true);
  a.Play();
  a.Simulate(0.1f);
  EXPECT_NE(positions(a), first);
}

TEST_F(ParticleSystemTest, ConeEmitsAlongTheObjectsForwardWithinItsAngle) {
  ParticleSystem& ps = Effect([](ParticleSystem& p) {
    p.shapeAngle = 20;
    // With no radius the particles share one starting point, and their directions alone show the
    // cone.
    p.shapeRadius = 0;
    p.startSpeed = {5, 5};
    p.bursts = {{0, 200}};
  });
  ps.transform().SetEulerAngles({0, 90, 0});  // forward is +X
  ps.Simulate(0.01f);
  ASSERT_EQ(ps.particleCount(), 200);
  float widest = 0;
  for (const auto& p : ps.particles()) {
    // Rounding can push the dot product slightly past 1, where acos gives NaN. std::max would then
    // silently keep the old value, so the clamp is needed for the particle to count.
    const float angle =
        std::acos(std::clamp(glm::dot(glm::normalize(p.velocity), Vec3(1, 0, 0)), -1.0f, 1.0f));
    widest = std::max(widest, glm::degrees(angle));
  }
  EXPECT_LE(widest, 20.01f);
  EXPECT_GT(widest, 10);  // spread over the cone, not all straight ahead
}

TEST_F(ParticleSystemTest, GravityDragAndLocalSpace) {
  ParticleSystem& falling = Effect([](ParticleSystem& p) {
    p.shape = ParticleSystem::EmitShape::Point;
    p.startSpeed = {0, 0};
    p.gravityModifier = 1;
    p.bursts = {{0, 1}};
  });
  falling.Simulate(0);  // born now; moves from the next step on
  Run(falling, 1.0f, 0.01f);
  ASSERT_EQ(falling.particleCount(), 1);
  EXPECT_NEAR(falling.particles()[0].velocity.y, -9.81f, 1e-3f);
  // Velocity is updated before position, so 100 steps of 0.01 s fall 9.81 * 0.0001 * 5050 = 4.954
  // instead of the exact 4.905. The tolerance of 0.1 covers that gap.
  EXPECT_NEAR(falling.particles()[0].position.y, -0.5f * 9.81f, 0.1f);

  ParticleSystem& slowed = Effect([](ParticleSystem& p) {
    p.shape = ParticleSystem::EmitShape::Point;
    p.startSpeed = {10, 10};
    p.drag = 0.5f;
    p.bursts = {{0, 1}};
  });
  slowed.Simulate(0);
  Run(slowed, 1.0f, 0.01f);
  const float speed = glm::length(slowed.particles().at(0).velocity);
  // Each step keeps 1 - 0.5 * 0.01 = 0.995 of the speed, and 0.995 to the power of 100 is about
  // 0.606, inside the bounds.
  EXPECT_LT(speed, 10 * 0.65f);
  EXPECT_GT(speed, 10 * 0.55f);

  ParticleSystem& carried = Effect(
      [](ParticleSystem& p) {
        p.shape = ParticleSystem::EmitShape::Point;
        p.startSpeed = {0, 0};
        p.localSpace = true;
        p.bursts = {{0, 1}};
      },
      {5, 0, 0});
  // The particle is born while the object is at (5, 0, 0). Its position is stored relative to the
  // object, so after the move it maps to the new place.
  carried.Simulate(0.1f);
  carried.transform().SetPosition({-3, 2, 0});
  EXPECT_NEAR(
      glm::distance(carried.transform().TransformPoint(carried.particles().at(0).position), Vec3(-3, 2, 0)),
      0, 1e-5f);
}

TEST_F(ParticleSystemTest, ColourAndSizeFollowTheLifetimeKeys) {
  ParticleSystem& ps = Effect([](ParticleSystem& p) {
    p.startColor = {1, 1, 0.5f, 1};
    p.colorOverLifetime = {{0.25f, {1, 0, 0, 1}}, {0.75f, {0, 0, 1, 0}}};
    p.startSize = {2, 2};
    p.sizeOverLifetime = {1, 0};
    p.bursts = {{0, 1}};
  });
  ps.Simulate(0);
  ASSERT_EQ(ps.particleCount(), 1);
  // Works on a copy so that its age can be set directly, without stepping the system. Its lifetime
  // is the fixture's 10 s.
  ParticleSystem::Particle p = ps.particles()[0];
  struct Case {
    float age;
    Color color;
    float size;
  };
  // At age 5 the particle is half way between the keys at 0.25 and 0.75, giving (0.5, 0, 0.5,
  // 0.5); times the start colour that is (0.5, 0, 0.25, 0.5). Ages 0 and 10 lie outside the keys
  // and hold the nearest one. Size runs from 2 to 0, so it is 1 at age 5.
  for (const Case& c :
       {Case{0, {1, 0, 0, 1}, 2}, Case{2.5f, {1, 0, 0, 1}, 1.5f}, Case{5, {0.5f, 0, 0.25f, 0.5f}, 1},
        Case{7.5f, {0, 0, 0.5f, 0}, 0.5f}, Case{10, {0, 0, 0.5f, 0}, 0}}) {
    p.age = c.age;
    EXPECT_NEAR(glm::distance(ps.ColorOf(p), c.color), 0, 1e-5f) << "age " << c.age;
    EXPECT_NEAR(ps.SizeOf(p), c.size, 1e-5f) << "age " << c.age;
  }
}

// Each step moves every particle with exactly the float operations of the formulas below, one
// vector at a time, whatever the drag, gravity and space; the dead go and the living keep order.
TEST_F(ParticleSystemTest, EachStepMovesParticlesByTheSameFloatOperations) {
  struct Case {
    float drag, gravity;
    bool localSpace;
    float step;
  };
  // Covers no forces, both together, upward gravity in local space, and a drag so strong that 1 -
  // 50 * 0.05 is negative. In that last case the factor clamps to 0 and the particles stop instead
  // of reversing.
  const Case cases[] = {
      {0, 0, false, 0.1f}, {0.3f, 0.7f, false, 0.02f}, {2, -1.5f, true, 1.0f / 60}, {50, 1, false, 0.05f}};
  for (const Case& c : cases) {
    ParticleSystem& ps = Effect([&](ParticleSystem& p) {
      p.looping = true;
      p.rateOverTime = 40;
      p.startLifetime = {0.2f, 1.5f};
      p.startSpeed = {1, 6};
      p.drag = c.drag;
      p.gravityModifier = c.gravity;
      p.localSpace = c.localSpace;
    });
    ps.transform().SetRotation(engine::EulerToQuat({20, 70, -30}));
    Run(ps, 0.5f, c.step);
    ps.Stop();  // from here a step only moves and removes
    ASSERT_GT(ps.particleCount(), 3);
    while (ps.particleCount() > 0) {
      const float dt = c.step;
      const Vec3 gravity{0, -9.81f * c.gravity, 0};
      const float keep = c.drag > 0 ? std::max(0.0f, 1 - c.drag * dt) : 1;
      // Local particles live in the object's frame, so world gravity has to be turned into that
      // frame first.
      const Vec3 g = c.localSpace ? glm::inverse(ps.transform().rotation()) * gravity : gravity;
      std::vector<ParticleSystem::Particle> want;
      for (ParticleSystem::Particle p : ps.particles()) {
        p.age += dt;
        // The order matters for exact equality: gravity, then drag, then a move with the new
        // velocity. Any regrouping could change the last bits.
        p.velocity = (p.velocity + g * dt) * keep;
        p.position += p.velocity * dt;
        // A particle whose age equals its lifetime is already dead.
        if (p.age < p.lifetime) want.push_back(p);
      }
      ps.Simulate(dt);
      ASSERT_EQ(ps.particles().size(), want.size());
      for (size_t i = 0; i < want.size(); ++i) {
        const ParticleSystem::Particle& got = ps.particles()[i];
        // memcmp compares bits, so even 0 and -0 count as different, which == would let pass.
        EXPECT_EQ(std::memcmp(&got.position, &want[i].position, sizeof(Vec3)), 0) << i;
        EXPECT_EQ(std::memcmp(&got.velocity, &want[i].velocity, sizeof(Vec3)), 0) << i;
        EXPECT_EQ(std::memcmp(&got.age, &want[i].age, sizeof(float)), 0) << i;
      }
      // Ends at the first wrong step, since later steps would repeat the same failure for many
      // particles.
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
