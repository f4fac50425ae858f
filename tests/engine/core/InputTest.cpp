/*
 * Posts platform events between frames and checks that a key or button press lasts for one frame
 * while the pointer position stays.
 */
#include <gtest/gtest.h>

#include "engine/core/Input.h"
#include "engine/core/World.h"

namespace engine {
namespace {

struct Watcher : Component {
  std::vector<bool> seen;
  void Update() override { seen.push_back(world().GetSystem<Input>().GetKeyDown('p')); }
};

TEST(Input, AKeyIsDownOnlyInTheFrameItArrives) {
  World w;
  w.GetSystem<Input>();
  auto& watch = w.CreateObject("w").AddComponent<Watcher>();
  PlatformEvent e{PlatformEvent::Kind::KeyDown};
  e.key = 'p';
  w.Frame(0.02f);
  // Posted between frames, so the second Update sees it; the frames before and after give the two
  // false entries.
  w.PostEvent(e);
  w.Frame(0.02f);
  w.Frame(0.02f);
  EXPECT_EQ(watch.seen, (std::vector<bool>{false, true, false}));
  PlatformEvent click{PlatformEvent::Kind::PointerDown};
  click.button = 2;
  click.position = {10, 20};
  w.PostEvent(click);
  w.Frame(0.02f);
  EXPECT_FALSE(w.GetSystem<Input>().GetMouseButtonDown(2)) << "forgotten at the end of its frame";
  // Unlike the press, the position outlives the frame that delivered it.
  EXPECT_EQ(w.GetSystem<Input>().pointerPosition(), Vec2(10, 20));
}

}  // namespace
}  // namespace engine
