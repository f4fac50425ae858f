#pragma once
// A world with physics and a few helpers to put colliders and bodies in it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace physics_test {

using namespace engine;

// Writes "<object>:trigger:<other object>" and "<object>:collision:<other object>".
class ContactLog : public Component {
 public:
  explicit ContactLog(std::vector<std::string>* j) : journal(j) {}
  void OnTriggerEnter(Collider& other) override {
    journal->push_back(gameObject().name() + ":trigger:" + other.gameObject().name());
  }
  void OnCollisionEnter(const Collision& c) override {
    journal->push_back(gameObject().name() + ":collision:" + c.gameObject->name());
    last = c;
  }
  std::vector<std::string>* journal;
  Collision last;
};

class PhysicsFixture : public ::testing::Test {
 public:
  // An upright unit body: capsule of radius 0.5, height 2, standing on y = 0 at `pos`.
  GameObject& Unit(const std::string& name, Vec3 pos, bool kinematic = false) {
    auto& go = w.CreateObject(name);
    go.transform().SetPosition(pos);
    auto& cap = go.AddComponent<CapsuleCollider>();
    cap.SetCenter({0, 1, 0});
    go.AddComponent<Rigidbody>().SetKinematic(kinematic);
    go.AddComponent<ContactLog>(&journal);
    return go;
  }
  // A trigger ball without a body.
  GameObject& Trigger(const std::string& name, Vec3 pos, float radius = 0.5f, Transform* parent = nullptr) {
    auto& go = w.CreateObject(name, parent);
    go.transform().SetPosition(pos);
    auto& s = go.AddComponent<SphereCollider>();
    s.SetRadius(radius);
    s.SetTrigger(true);
    go.AddComponent<ContactLog>(&journal);
    return go;
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) w.Frame(w.time().fixedDeltaTime());
  }
  std::vector<std::string> Take() {
    auto out = std::move(journal);
    journal.clear();
    return out;
  }

  std::vector<std::string> journal;  // outlives the world
  World w;
  PhysicsWorld& phys = w.GetSystem<PhysicsWorld>();
};

}  // namespace physics_test
