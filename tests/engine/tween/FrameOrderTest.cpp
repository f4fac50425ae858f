#include <gtest/gtest.h>

#include "engine/animation/AnimationEventReceiver.h"
#include "engine/animation/AnimationLibrary.h"
#include "engine/animation/Animator.h"
#include "engine/core/World.h"
#include "engine/tween/TweenSystem.h"

using namespace engine;

namespace {

class Breath : public Component, public AnimationEventReceiver {
 public:
  void OnAnimationEvent(const AnimationEvent& e) override {
    if (e.Is("AttackMelee") && fire) world().GetSystem<TweenSystem>().ScaleAxis(*fire, 2, 10.0f, 0.5f);
  }
  Transform* fire = nullptr;
};

}  // namespace

TEST(FrameOrder, AnimatorsAdvanceBeforeTweensSoATweenHasTheLastWordOnABone) {
  AnimationLibrary lib;
  ASSERT_TRUE(lib.LoadText(R"({"clips": [{"name": "K", "length": 1,
      "curves": [{"bone": "Fire", "property": "scale", "keys": [{"time": 0, "value": [1, 1, 1]}]}],
      "events": [{"time": 0.1, "name": "AttackMelee"}]}],
    "controllers": [{"name": "C", "default": "S", "states": [{"name": "S", "clip": "K"}]}]})",
                           "t.json")
                  .ok);
  World w;
  auto& dragon = w.CreateObject("Dragon");
  auto& fire = w.CreateObject("Fire", &dragon.transform());
  dragon.AddComponent<Breath>().fire = &fire.transform();
  dragon.AddComponent<Animator>().SetController(lib.controller("C"));
  // The event fires in frame 3 during the animators' step; the tween made there moves in the tweens'
  // step of that same frame and, running after the animator, overrides the clip's scale.
  for (int i = 0; i < 5; ++i) w.Frame(0.05f);
  EXPECT_NEAR(fire.transform().localScale().z, 1.0f + 9.0f * 0.3f, 1e-3f);
  for (int i = 0; i < 4; ++i) w.Frame(0.05f);
  EXPECT_NEAR(fire.transform().localScale().z, 1.0f + 9.0f * 0.7f, 1e-3f);
}
