// brannoch-sim: headless battles. Until the battle runner lands, `demo` runs the engine's headless loop.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/HeadlessDriver.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace {

// Walks in a circle, one physics step at a time.
class Walker : public engine::Component {
 public:
  void FixedUpdate() override {
    transform().Rotate({0, 90.0f * world().time().deltaTime(), 0});
    transform().Translate({0, 0, 2.0f * world().time().deltaTime()});
  }
};

int Demo() {
  engine::World world(7);
  world.scenes().Register("Demo", [](engine::World& w, engine::Scene&) {
    for (int i = 0; i < 100; ++i) {
      auto& go = w.CreateObject("Walker " + std::to_string(i));
      go.transform().SetPosition({w.random().Range(-10.0f, 10.0f), 0, w.random().Range(-10.0f, 10.0f)});
      go.AddComponent<Walker>();
    }
  });
  world.scenes().LoadScene("Demo");
  engine::HeadlessDriver driver(world, 1.0f / 60.0f);
  driver.RunFor(10.0f);
  const auto& p = world.Find("Walker 0")->transform().position();
  std::printf("brannoch-sim demo: the battle runner is not built yet; ran the headless engine loop instead.\n");
  std::printf("frames=%llu game_time=%.2fs objects=%zu walker0=(%.3f, %.3f, %.3f)\n",
              static_cast<unsigned long long>(world.time().frameCount()), world.time().time(), world.objectCount(),
              p.x, p.y, p.z);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "demo") == 0) return Demo();
  std::fprintf(stderr, "usage: brannoch-sim demo\n");
  return 2;
}
