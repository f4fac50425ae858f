// Off-screen frame time of a battle-sized crowd: N units of five shapes each (capsule body, sphere
// head, two capsule arms, a box weapon) on a ground plane at 1280x720, swinging their arms every
// frame. The baseline is the same field with no units, in the same run. Needs a GL context
// (SDL's offscreen driver); skipped without one. LP_NUM_THREADS sets Mesa's rasteriser threads.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderBackendFactory.h"
#include "engine/render/RenderSystem.h"

using namespace engine;

namespace {

class Swing : public Component {
 public:
  void Update() override {
    phase += world().time().deltaTime() * 6;
    const float a = std::sin(phase) * 40;
    left->SetLocalEulerAngles({a, 0, 0});
    right->SetLocalEulerAngles({-a, 0, 0});
  }
  Transform* left = nullptr;
  Transform* right = nullptr;
  float phase = 0;
};

void Part(World& w, Transform& parent, Shape shape, Vec3 at, Vec3 scale, Color c, Transform** out = nullptr) {
  auto& go = w.CreateObject("part", &parent);
  go.transform().SetLocalPosition(at);
  go.transform().SetLocalScale(scale);
  go.AddComponent<MeshRenderer>(shape, c);
  if (out) *out = &go.transform();
}

void BuildField(World& w, int units) {
  auto& rs = w.GetSystem<RenderSystem>();
  rs.settings().fog = true;
  rs.settings().fogDensity = 0.004f;
  auto& sun = w.CreateObject("Sun");
  sun.transform().SetEulerAngles({50, -30, 0});
  sun.AddComponent<Light>();
  auto& ground = w.CreateObject("Ground");
  ground.transform().SetLocalScale({20, 1, 20});
  ground.AddComponent<MeshRenderer>(Shape::Plane, ColorFromBytes(120, 110, 90));

  const int perRow = 50;
  for (int i = 0; i < units; ++i) {
    const bool blue = i % 2 == 0;
    const int k = i / 2, row = k / perRow, col = k % perRow;
    auto& unit = w.CreateObject("unit");
    unit.transform().SetPosition(
        {(col - perRow / 2) * 2.2f, 0, (blue ? -4.0f - row * 2.2f : 4.0f + row * 2.2f)});
    unit.transform().SetEulerAngles({0, blue ? 0.0f : 180.0f, 0});
    const Color side = blue ? ColorFromBytes(40, 80, 220) : ColorFromBytes(210, 40, 40);
    Transform& t = unit.transform();
    auto& swing = unit.AddComponent<Swing>();
    swing.phase = 0.37f * i;
    Part(w, t, Shape::Capsule, {0, 1.0f, 0}, {0.7f, 0.55f, 0.5f}, side);
    Part(w, t, Shape::Sphere, {0, 1.85f, 0}, {0.45f, 0.45f, 0.45f}, ColorFromBytes(230, 190, 160));
    Part(w, t, Shape::Capsule, {-0.45f, 1.1f, 0}, {0.2f, 0.35f, 0.2f}, side, &swing.left);
    Part(w, t, Shape::Capsule, {0.45f, 1.1f, 0}, {0.2f, 0.35f, 0.2f}, side, &swing.right);
    Part(w, t, Shape::Box, {0.45f, 1.1f, 0.5f}, {0.08f, 0.08f, 0.9f}, ColorFromBytes(180, 180, 190));
  }
  auto& cam = w.CreateObject("Overview");
  // An overview that keeps every unit in the picture.
  cam.transform().SetPosition({0, 52, -88});
  cam.transform().LookAt(Vec3(0, 0, -6));
  cam.AddComponent<Camera>();
}

void BM_OffscreenFrame(benchmark::State& state) {
  const int units = static_cast<int>(state.range(0));
  World w(1);
  std::string error;
  auto backend = CreateRenderBackend({RenderBackendKind::Offscreen, 1280, 720}, &error);
  if (!backend) {
    state.SkipWithError(("no GL context: " + error).c_str());
    return;
  }
  w.GetSystem<RenderSystem>().SetBackend(std::move(backend));
  BuildField(w, units);
  RenderBackend& b = w.GetSystem<RenderSystem>().backend();
  for (int i = 0; i < 3; ++i) w.Frame(1.0f / 60);  // warm-up: shaders, buffers
  b.Finish();
  for (auto _ : state) {
    w.Frame(1.0f / 60);
    b.Finish();
  }
  // BRANNOCH_BENCH_PICTURE=file.png keeps the last frame, to see what was measured.
  if (const char* path = std::getenv("BRANNOCH_BENCH_PICTURE")) {
    Image img;
    if (w.GetSystem<RenderSystem>().ReadPixels(img)) img.WritePng(path);
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  auto& rs = w.GetSystem<RenderSystem>();
  DrawList list;
  rs.BuildDrawList(*rs.cameras().front(), list);
  state.counters["shapes"] = static_cast<double>(rs.meshRendererCount());
  state.counters["drawn"] = static_cast<double>(list.meshInstanceCount());
}
BENCHMARK(BM_OffscreenFrame)->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The CPU half alone: gathering, culling and batching 10,000 shapes for one camera.
void BM_BuildDrawList(benchmark::State& state) {
  World w(1);
  BuildField(w, static_cast<int>(state.range(0)));
  auto& rs = w.GetSystem<RenderSystem>();
  w.Frame(1.0f / 60);
  DrawList list;
  const Camera& cam = *rs.cameras().front();
  for (auto _ : state) {
    rs.BuildDrawList(cam, list);
    benchmark::DoNotOptimize(list.meshInstanceCount());
  }
}
BENCHMARK(BM_BuildDrawList)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
