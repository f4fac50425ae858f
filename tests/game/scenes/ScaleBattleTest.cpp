#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "engine/core/World.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/scenes/AllocationCount.h"
#include "game/scenes/GameContent.h"
#include "game/scenes/ScaleBattle.h"
#include "tests/fixtures/ShippedContent.h"

namespace game {
namespace {

const GameContent& Content() {
  return test::ShippedContent();
}

TEST(ScaleBattle, PlacesEveryUnitAndTimesEveryStage) {
  for (const char* mix : {"melee", "mixed"}) {
    ScaleRun run;
    run.units = 60;
    run.steps = 5;
    run.mix = mix;
    ScaleReport r;
    std::string error;
    ASSERT_TRUE(RunScale(Content(), run, r, error)) << error;
    EXPECT_EQ(r.placed, 60) << mix;
    EXPECT_GT(r.msPerStep, 0);
    EXPECT_EQ(r.perStep.frames, 5);
    EXPECT_GT(r.perStep.fixedUpdate, 0) << "units move every step";
    EXPECT_GT(r.perStep.physics, 0);
    EXPECT_GT(r.perStep.animate, 0);
    EXPECT_GE(r.perStep.physics, r.perStep.notices) << "hits are a part of the physics step";
    EXPECT_GE(r.perStep.update, r.perStep.apart) << "projectiles are a part of the frame notices";
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's allocator keeps its own books
    EXPECT_GT(r.bytesPerUnit, 0);
#endif
  }
}

// Armies closing on each other (deciding, moving, turning, searching for targets, animating and
// colliding, but not yet fighting) allocate nothing per step: everything runs on kept storage.
TEST(ScaleBattle, MarchingArmiesAllocateNothingPerStep) {
  for (const char* mix : {"melee", "ranged", "mixed"}) {
    ScaleRun run;
    run.units = 132;   // every kind of the mix on both sides
    run.spacing = 12;  // apart enough that no two touch before the armies meet
    run.mix = mix;
    run.warmup = 10;
    run.steps = 20;
    run.allocationCount = AllocationCount;
    ScaleReport r;
    std::string error;
    ASSERT_TRUE(RunScale(Content(), run, r, error)) << error;
    EXPECT_EQ(r.allocsPerStep, 0.0) << mix;
  }
}

// What fighting troops do with routines all battle long: a sound's release, a shot's timed stop, a slow
// turn under a long name, a child routine, a condition. Once each kind has run, none of it allocates.
class Busy : public engine::Component {
 public:
  engine::Routine Release(float s) { co_await engine::WaitForSeconds{s}; }
  engine::Routine Child() { co_await engine::NextFrame{}; }
  engine::Routine WithChild() {
    co_await Child();
    co_await engine::EndOfFrame{};
  }
  engine::Routine Until(int target) {
    co_await engine::WaitUntil{[this, target] { return frames >= target; }};
  }
  void Update() override {
    ++frames;
    StartRoutine(Release(0.05f));
    StartRoutine("SlowTurnOfTheMountedUnit", Release(0.1f));  // restarts the running one
    StartRoutine(WithChild());
    StartRoutine(Until(frames + 2));
    if (frames % 7 == 0) StopAllRoutines();
  }
  int frames = 0;
};

TEST(ScaleBattle, RoutinesStartedEveryStepAllocateNothingOnceUnderWay) {
  engine::World w;
  for (int i = 0; i < 20; ++i) w.CreateObject("busy").AddComponent<Busy>();
  for (int i = 0; i < 30; ++i) w.Frame(0.02f);
  const uint64_t before = AllocationCount();
  for (int i = 0; i < 60; ++i) w.Frame(0.02f);
  EXPECT_EQ(AllocationCount() - before, 0u);
  EXPECT_GT(w.routines().size(), 0u);
}

// A battle keeps gaining colliders (arrows, cannonballs): the step's storage grows ahead of them,
// so a collider more each step seldom sends the step to the heap.
TEST(ScaleBattle, AStepWithAColliderMoreEachTimeSeldomAllocates) {
  engine::World w;
  engine::PhysicsWorld& phys = w.GetSystem<engine::PhysicsWorld>();
  auto add = [&](int i) {
    auto& unit = w.CreateObject("unit");
    // A crowded field in rows, each unit walking on: most stay in their cell, some change it.
    unit.transform().SetPosition({static_cast<float>(i % 50) * 1.5f, 0, static_cast<float>(i / 50) * 1.5f});
    unit.AddComponent<engine::CapsuleCollider>();
    unit.AddComponent<engine::Rigidbody>();
    return &unit;
  };
  std::vector<engine::GameObject*> units;
  for (int i = 0; i < 2000; ++i) units.push_back(add(i));
  auto step = [&](int k) {
    for (size_t i = 0; i < units.size(); ++i) {
      engine::Transform& t = units[i]->transform();
      t.SetPosition(t.position() + engine::Vec3{0.01f * static_cast<float>((i + k) % 7), 0, 0.05f});
    }
    phys.PhysicsStep(0.02f);
  };
  for (int k = 0; k < 5; ++k) step(k);
  uint64_t inSteps = 0;
  for (int k = 0; k < 300; ++k) {
    units.push_back(add(2000 + k));  // made outside the count
    const uint64_t before = AllocationCount();
    step(k);
    inSteps += AllocationCount() - before;
  }
  EXPECT_LE(inSteps, 30u);
}

TEST(ScaleBattle, AnUnknownMixIsRefused) {
  ScaleRun run;
  run.mix = "cavalry";
  ScaleReport r;
  std::string error;
  EXPECT_FALSE(RunScale(Content(), run, r, error));
  EXPECT_EQ(error, "unknown mix \"cavalry\" (melee, ranged or mixed)");
}

}  // namespace
}  // namespace game
