// Animator cost: 20,000 soldiers of the shipped 12-bone rig stepping one frame, against a baseline
// that only writes the same bones' transforms (the least any animator must do).
#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "engine/animation/AnimationLibrary.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/core/World.h"

using namespace engine;

namespace {

// CPU time of this thread: the figure should not move when other work shares the core.
double ThreadMicros() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e6 + ts.tv_nsec * 1e-3;
}

constexpr int kUnits = 20000;
// Hips / Spine / Chest / (Head, arms), legs under the hips: the soldier's hierarchy.
GameObject& MakeSoldier(World& w, std::vector<Transform*>* bones) {
  auto& root = w.CreateObject("Soldier");
  auto bone = [&](const char* name, Transform& parent) -> Transform& {
    Transform& t = w.CreateObject(name, &parent).transform();
    if (bones) bones->push_back(&t);
    return t;
  };
  Transform& hips = bone("Hips", root.transform());
  Transform& spine = bone("Spine", hips);
  Transform& chest = bone("Chest", spine);
  bone("Head", chest);
  bone("Hand_L", bone("LowerArm_L", bone("UpperArm_L", chest)));
  bone("Hand_R", bone("LowerArm_R", bone("UpperArm_R", chest)));
  bone("UpperLeg_L", hips);
  bone("UpperLeg_R", hips);
  return root;
}

const AnimationLibrary& Library() {
  static AnimationLibrary lib;
  static bool loaded = [] {
    auto r = lib.LoadDirectory(BRANNOCH_DATA_DIR "/animation");
    if (!r.ok) fprintf(stderr, "%s\n", r.error.c_str());
    return r.ok;
  }();
  (void)loaded;
  return lib;
}

// state.range(0): 0 all running (looping clip), 1 a mix of run, walk, idle and attacking (events,
// transitions, sub-machine entries), 2 that mix with every animator at its own speed, so that few
// share a clip time (the worst case for shared curve samples). state.range(1): how many rigs; 20,000 is the
// figure that counts, 500 fit in the caches and show the arithmetic alone.
void BM_Animators(benchmark::State& state) {
  const int units = static_cast<int>(state.range(1));
  World w;
  auto controller = Library().controller("Soldier");
  if (!controller) {
    state.SkipWithError("no Soldier controller");
    return;
  }
  std::vector<Animator*> animators;
  for (int i = 0; i < units; ++i) {
    auto& a = MakeSoldier(w, nullptr).AddComponent<Animator>();
    a.SetController(controller);
    animators.push_back(&a);
  }
  for (int i = 0; i < units; ++i) {
    Animator& a = *animators[i];
    const int kind = state.range(0) == 0 ? 0 : i % 4;
    if (state.range(0) == 2) a.SetSpeed(1.0f + static_cast<float>(i % 997) * 1e-4f);
    a.SetBool("Move", kind != 2 && kind != 3);
    a.SetInteger("Speed", kind == 1 ? 1 : 0);
    a.SetBool("Attack", kind == 3);
  }
  auto& system = w.GetSystem<AnimationSystem>();
  for (int i = 0; i < 30; ++i) system.Animate(1.0f / 60.0f);  // settle into the states
  const double t0 = ThreadMicros();
  for (auto _ : state) system.Animate(1.0f / 60.0f);
  const double us = ThreadMicros() - t0;
  state.counters["us_per_animator"] = us / (static_cast<double>(state.iterations()) * units);
}
BENCHMARK(BM_Animators)
    ->Args({0, kUnits})
    ->Args({1, kUnits})
    ->Args({2, kUnits})
    ->Args({1, 500})
    ->Unit(benchmark::kMillisecond);

// Baseline: the same rigs, each bone's local rotation written from a precomputed table, one write
// at a time (mode 0) or as an animator makes them, each rig's bones as one run against the clock
// (mode 1).
void BM_BoneWritesOnly(benchmark::State& state) {
  const bool runs = state.range(0) != 0;
  const int units = static_cast<int>(state.range(1));
  World w;
  std::vector<Transform*> bones;
  bones.reserve(units * 12);
  for (int i = 0; i < units; ++i) MakeSoldier(w, &bones);
  std::vector<Quat> pose;
  for (int k = 0; k < 64; ++k) pose.push_back(glm::normalize(EulerToQuat({k * 1.0f, k * 0.5f, 0})));
  const size_t perRig = bones.size() / units;
  int frame = 0;
  const double t0 = ThreadMicros();
  for (auto _ : state) {
    const Quat& q = pose[frame++ & 63];
    if (!runs) {
      for (Transform* t : bones) t->SetLocalRotation(q);
    } else {
      for (size_t r = 0; r < bones.size(); r += perRig) {
        uint64_t clock = bones[r]->StartLocalWrites();
        for (size_t i = r; i < r + perRig; ++i) bones[i]->SetLocalRotationNormalized(q, clock);
        bones[r]->FinishLocalWrites(clock);
      }
    }
    benchmark::ClobberMemory();
  }
  const double us = ThreadMicros() - t0;
  state.counters["us_per_animator"] = us / (static_cast<double>(state.iterations()) * units);
}
// The same two sizes as the animators': 500 rigs show the writes' own cost, out of the way of misses.
BENCHMARK(BM_BoneWritesOnly)
    ->Args({0, kUnits})
    ->Args({0, 500})
    ->Args({1, kUnits})
    ->Args({1, 500})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
