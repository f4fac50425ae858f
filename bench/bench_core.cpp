// Runtime core costs: the per-frame walk over components and copying a unit-sized template.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "engine/core/World.h"

using namespace engine;

namespace {

class EmptyUpdate : public Component {
 public:
  void Update() override {}
};

class Inert : public Component {};

// One frame with N components that have an empty frame notice (and as many without any notice,
// which must cost nothing).
void BM_FrameOverComponents(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  World w;
  for (int i = 0; i < n / 10; ++i) {
    auto& go = w.CreateObject("o");
    for (int k = 0; k < 10; ++k) {
      go.AddComponent<EmptyUpdate>();
      go.AddComponent<Inert>();
    }
  }
  w.Frame(0.001f);  // starts
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) w.Frame(0.001f);  // below a fixed step: the frame walk only
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  state.counters["ns_per_component"] = ns / (static_cast<double>(state.iterations()) * n);
}
BENCHMARK(BM_FrameOverComponents)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same walk while a few components near the end of the list are hidden and shown again every
// frame, as pooled shots and effects are: the list is tidied each frame.
void BM_FrameWithTogglesNearTheEnd(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  World w;
  std::vector<Component*> all;
  for (int i = 0; i < n; ++i) all.push_back(&w.CreateObject("o").AddComponent<EmptyUpdate>());
  w.Frame(0.001f);
  size_t k = 0;
  for (auto _ : state) {
    for (int t = 0; t < 8; ++t) {
      Component& c = *all[all.size() - 1 - (k++ % 64)];
      c.SetEnabled(!c.enabled());
    }
    w.Frame(0.001f);
  }
}
BENCHMARK(BM_FrameWithTogglesNearTheEnd)->Arg(20000)->Unit(benchmark::kMicrosecond);

class Part : public Component {
 public:
  float speed = 1;
  Ref<Transform> bone;
  Ref<GameObject> owner;
};

// A unit-like template: 20 objects (a root and a bone chain with side branches), 30 components.
GameObject& MakeTemplate(World& w) {
  auto& root = w.CreateObject("Template");
  Transform* parent = &root.transform();
  std::vector<GameObject*> all{&root};
  for (int i = 1; i < 20; ++i) {
    auto& go = w.CreateObject("Bone" + std::to_string(i), parent);
    all.push_back(&go);
    if (i % 3 != 0) parent = &go.transform();
  }
  for (int i = 0; i < 30; ++i) {
    auto& p = all[static_cast<size_t>(i) % all.size()]->AddComponent<Part>();
    p.bone = all[static_cast<size_t>(i * 7) % all.size()]->transform();
    p.owner = root;
  }
  root.SetActive(false);
  return root;
}

void BM_InstantiateUnitTemplate(benchmark::State& state) {
  World w;
  GameObject& tmpl = MakeTemplate(w);
  auto& pool = w.CreateObject("Pool");
  double copyNs = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    GameObject& copy = w.Instantiate(tmpl, &pool.transform());
    benchmark::DoNotOptimize(&copy);
    copyNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    if (pool.transform().childCount() >= 1000) {
      for (Transform* c : pool.transform().children()) w.Destroy(c->gameObject());
      w.FlushDestroyed();
    }
    state.ResumeTiming();
  }
  state.counters["us_per_copy"] = copyNs * 1e-3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_InstantiateUnitTemplate)->Unit(benchmark::kMicrosecond);

// An army of unit copies under one parent, as a battle keeps them, going away: destroyed in a frame
// (arg 0) or with the whole world (arg 1).
void BM_TearDownArmy(benchmark::State& state) {
  const bool wholeWorld = state.range(0) != 0;
  constexpr int kUnits = 10000;
  double ns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto w = std::make_unique<World>();
    GameObject& tmpl = MakeTemplate(*w);
    auto& army = w->CreateObject("Army");
    for (int i = 0; i < kUnits; ++i) w->Instantiate(tmpl, &army.transform()).SetActive(true);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    if (wholeWorld) {
      w.reset();
    } else {
      w->Destroy(army);
      w->FlushDestroyed();
    }
    ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    w.reset();
    state.ResumeTiming();
  }
  state.counters["ns_per_object"] = ns / (static_cast<double>(state.iterations()) * kUnits * 20);
}
BENCHMARK(BM_TearDownArmy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Troops under an unmoved army container, turned and moved in world space one after another, as
// the movement notices and the physics' write-back do every step; each write invalidates every
// cached world placement, so each read walks up to the container again.
void BM_WorldWritesUnderContainer(benchmark::State& state) {
  constexpr int kTroops = 2000;
  World w;
  auto& root = w.CreateObject("Level");
  auto& army = w.CreateObject("Army", &root.transform());
  std::vector<Transform*> troops;
  for (int i = 0; i < kTroops; ++i) {
    auto& troop = w.CreateObject("Troop", &army.transform());
    w.CreateObject("Body", &troop.transform());
    troop.transform().SetLocalPosition({static_cast<float>(i % 50), 0, static_cast<float>(i / 50)});
    troops.push_back(&troop.transform());
  }
  std::vector<Quat> turns;
  for (int i = 0; i < 360; ++i) turns.push_back(EulerToQuat({0, static_cast<float>(i), 0}));
  size_t turn = 0;
  double ns = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    turn = (turn + 1) % turns.size();
    for (Transform* t : troops) {
      t->SetRotation(turns[turn]);
      t->SetPosition(t->position() + Vec3(0.01f, 0, 0.02f));
    }
    ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["ns_per_troop"] = ns / (static_cast<double>(state.iterations()) * kTroops);
}
BENCHMARK(BM_WorldWritesUnderContainer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
