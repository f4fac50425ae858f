#pragma once
// A world, a small rig and an animation library filled from inline JSON.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/AnimationEventReceiver.h"
#include "engine/animation/AnimationLibrary.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/core/World.h"

namespace testing_support {

// Writes every event it hears as "name@clip time" into a list.
class EventLog : public engine::Component, public engine::AnimationEventReceiver {
 public:
  void OnAnimationEvent(const engine::AnimationEvent& e) override {
    names.push_back(std::string(e.name));
    ints.push_back(e.intParameter);
    if (onEvent) onEvent(e);
  }
  std::vector<std::string> names;
  std::vector<int> ints;
  std::function<void(const engine::AnimationEvent&)> onEvent;
};

class AnimationTest : public ::testing::Test {
 protected:
  // Root "Model" with Hips -> Spine -> Arm, every bone at a distinct rest pose.
  engine::GameObject& MakeRig(const char* name = "Model") {
    auto& root = world.CreateObject(name);
    auto& hips = world.CreateObject("Hips", &root.transform());
    auto& spine = world.CreateObject("Spine", &hips.transform());
    auto& arm = world.CreateObject("Arm", &spine.transform());
    hips.transform().SetLocalPosition({0, 1, 0});
    spine.transform().SetLocalEulerAngles({5, 0, 0});
    arm.transform().SetLocalPosition({0.3f, 0.2f, 0});
    arm.transform().SetLocalScale({1, 2, 1});
    return root;
  }

  void Load(const std::string& json) {
    auto r = library.LoadText(json, "test.json");
    ASSERT_TRUE(r.ok) << r.error;
  }

  // Rig + animator playing `controller` + event log.
  engine::Animator& Play(const std::string& controller, engine::GameObject** rig = nullptr) {
    auto& go = MakeRig();
    log = &go.AddComponent<EventLog>();
    auto& a = go.AddComponent<engine::Animator>();
    a.SetController(library.controller(controller));
    if (rig) *rig = &go;
    return a;
  }

  void Run(float seconds, float dt) {
    for (float t = 0; t < seconds - 1e-6f; t += dt) world.Frame(dt);
  }

  engine::World world{7};
  engine::AnimationLibrary library;
  EventLog* log = nullptr;
};

}  // namespace testing_support
