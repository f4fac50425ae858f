// A body moved by requests is worked on without its transforms during the step and written once
// at the end. These cases run the same scene twice, once moving the bodies by requests and once by
// their transforms, and want the very same placements and notices from both.
#include <cmath>

#include "PhysicsFixture.h"

using namespace physics_test;
using V = std::vector<std::string>;

namespace {

struct Outcome {
  std::vector<Vec3> positions;
  std::vector<Quat> rotations;
  V journal;
  std::vector<size_t> heard;  // notices so far, after each step
};

// The bodies a scene moves, and the objects whose placement is compared.
struct SceneParts {
  std::vector<GameObject*> movers;
  std::vector<GameObject*> watched;
};

struct MoveCase {
  const char* name;
  SceneParts (*build)(World& w, V* journal);
  // Where mover i goes at step s; `turn` false: position only.
  Vec3 (*to)(size_t i, int step);
  bool move = true, turn = true;
  // Run before every step on both sides (re-parenting and the like).
  void (*before)(SceneParts& parts, int step) = nullptr;
};

GameObject& Body(World& w, V* journal, const std::string& name, Vec3 at, Transform* parent = nullptr) {
  auto& go = w.CreateObject(name, parent);
  go.transform().SetPosition(at);
  auto& cap = go.AddComponent<CapsuleCollider>();
  cap.SetCenter({0, 1, 0});
  go.AddComponent<Rigidbody>();
  go.AddComponent<ContactLog>(journal);
  return go;
}

GameObject& Blade(World& w, V* journal, const std::string& name, Transform& parent, Vec3 local) {
  auto& go = w.CreateObject(name, &parent);
  go.transform().SetLocalPosition(local);
  auto& box = go.AddComponent<BoxCollider>();
  box.SetSize({0.3f, 0.3f, 1.2f});
  box.SetTrigger(true);
  go.AddComponent<ContactLog>(journal);
  return go;
}

Outcome RunScene(const MoveCase& c, bool byRequest) {
  Outcome out;
  World w;
  SceneParts parts = c.build(w, &out.journal);
  for (int s = 0; s < 12; ++s) {
    if (c.before) c.before(parts, s);
    for (size_t i = 0; i < parts.movers.size(); ++i) {
      GameObject& m = *parts.movers[i];
      const Vec3 p = c.to(i, s);
      const Quat q = glm::angleAxis(0.3f * static_cast<float>(s + static_cast<int>(i)), kUp);
      if (byRequest) {
        if (c.move) m.GetComponent<Rigidbody>()->MovePosition(p);
        if (c.turn) m.GetComponent<Rigidbody>()->MoveRotation(q);
      } else if (c.move && c.turn) {
        m.transform().SetPositionAndRotation(p, q);
      } else if (c.move) {
        m.transform().SetPosition(p);
      } else if (c.turn) {
        m.transform().SetRotation(q);
      }
    }
    w.Frame(w.time().fixedDeltaTime());
    out.heard.push_back(out.journal.size());
  }
  for (GameObject* g : parts.watched) {
    out.positions.push_back(g->transform().position());
    out.rotations.push_back(g->transform().rotation());
  }
  return out;
}

// Two armed units walking into each other.
SceneParts TwoArmed(World& w, V* j) {
  SceneParts p;
  for (int i = 0; i < 2; ++i) {
    GameObject& u = Body(w, j, "unit" + std::to_string(i), {i * 3.0f, 0, 0});
    GameObject& arm = w.CreateObject("arm" + std::to_string(i), &u.transform());
    arm.transform().SetLocalPosition({0.2f, 1, 0.3f});
    arm.transform().SetLocalRotation(glm::angleAxis(0.4f, Vec3(1, 0, 0)));
    arm.transform().SetLocalScale({1, 1.5f, 1});
    Blade(w, j, "blade" + std::to_string(i), u.transform(), {0, 1, 1});
    Blade(w, j, "hand" + std::to_string(i), arm.transform(), {0, 0, 0.8f});  // two levels down
    p.movers.push_back(&u);
    p.watched.push_back(&u);
    p.watched.push_back(&arm);
  }
  Body(w, j, "bystander", {1.5f, 0, 0.6f});
  p.watched.push_back(w.Find("bystander"));
  return p;
}
Vec3 Meet(size_t i, int step) {
  return {i == 0 ? 0.2f * static_cast<float>(step) : 3.0f - 0.2f * static_cast<float>(step), 0, 0};
}

// A rider body on a mount body: the rider's collider goes where the mount's request puts it.
SceneParts Mounted(World& w, V* j) {
  SceneParts p;
  GameObject& mount = Body(w, j, "mount", {0, 0, 0});
  GameObject& rider = Body(w, j, "rider", {0, 1.5f, 0}, &mount.transform());
  rider.GetComponent<Rigidbody>()->SetKinematic(true);
  auto& gate = w.CreateObject("gate");
  gate.transform().SetPosition({1.2f, 2.5f, 0});
  auto& s = gate.AddComponent<SphereCollider>();
  s.SetRadius(0.3f);
  s.SetTrigger(true);
  gate.AddComponent<ContactLog>(j);
  p.movers.push_back(&mount);
  p.watched = {&mount, &rider};
  return p;
}
Vec3 Forward(size_t, int step) {
  return {0.15f * static_cast<float>(step), 0, 0};
}
// The mount and, asked after it, the rider: the rider's request is in the world, where the mount
// has gone by then.
SceneParts MountedBothMoved(World& w, V* j) {
  SceneParts p = Mounted(w, j);
  p.movers.push_back(w.Find("rider"));
  return p;
}
// The same with a post in the mount's way: the mount is held, written out for the rider's request
// and then pushed, the only body pushed, its push going on top of what was written.
SceneParts MountedBothMovedIntoAPost(World& w, V* j) {
  SceneParts p = MountedBothMoved(w, j);
  Body(w, j, "post", {1.0f, 0, 0.4f}).GetComponent<Rigidbody>()->SetKinematic(true);
  return p;
}
Vec3 RideAbove(size_t i, int step) {
  return {0.15f * static_cast<float>(step) + 0.05f * static_cast<float>(i), 1.5f * static_cast<float>(i), 0};
}

// A loose trigger picked up by a moving unit halfway through.
SceneParts PickUp(World& w, V* j) {
  SceneParts p = {};
  GameObject& u = Body(w, j, "carrier", {0, 0, 0});
  auto& orb = w.CreateObject("orb");
  orb.transform().SetPosition({0, 1, 5});
  auto& s = orb.AddComponent<SphereCollider>();
  s.SetRadius(0.2f);
  s.SetTrigger(true);
  orb.AddComponent<ContactLog>(j);
  Body(w, j, "target", {2.5f, 0, 0.5f});
  // Touched by the orb at the step it is picked up only if it is seen where the carrier went.
  auto& mark = w.CreateObject("mark");
  mark.transform().SetPosition({1.38f, 1, 0.5f});
  auto& m = mark.AddComponent<SphereCollider>();
  m.SetRadius(0.1f);
  m.SetTrigger(true);
  mark.AddComponent<ContactLog>(j);
  p.movers.push_back(&u);
  p.watched = {&u, &orb};
  return p;
}
void PickUpAtFour(SceneParts& parts, int step) {
  if (step != 4) return;
  GameObject& orb = *parts.watched[1];
  orb.transform().SetParent(&parts.movers[0]->transform(), false);
  orb.transform().SetLocalPosition({0.5f, 1, 0.5f});
}
// The same with the orb inside a holder that has no collider: only the holder changes parent.
SceneParts PickUpHeld(World& w, V* j) {
  SceneParts p = PickUp(w, j);
  auto& holder = w.CreateObject("holder");
  holder.transform().SetPosition({0, 1, 5});
  p.watched[1]->transform().SetParent(&holder.transform(), true);
  p.watched.push_back(&holder);
  return p;
}
void PickUpHolderAtFour(SceneParts& parts, int step) {
  if (step != 4) return;
  GameObject& holder = *parts.watched[2];
  holder.transform().SetParent(&parts.movers[0]->transform(), false);
  holder.transform().SetLocalPosition({0.5f, 0, 0.5f});
}

// A walking body that boards a turned, raised, scaled platform and later steps off: while it
// rides, its requests are world placements under a parent, and once off it is a root again.
SceneParts Boarding(World& w, V* j) {
  SceneParts p;
  GameObject& walker = Body(w, j, "walker", {0, 0, 0});
  Body(w, j, "target", {1.2f, 0, 0.3f});
  auto& platform = w.CreateObject("platform");
  platform.transform().SetPosition({0.7f, 0.5f, -0.2f});
  platform.transform().SetRotation(glm::angleAxis(0.7f, kUp));
  platform.transform().SetLocalScale({2, 1, 2});
  p.movers.push_back(&walker);
  p.watched = {&walker, &platform};
  return p;
}
void BoardAtThreeLeaveAtEight(SceneParts& parts, int step) {
  Transform& walker = parts.watched[0]->transform();
  if (step == 3) walker.SetParent(&parts.watched[1]->transform(), true);
  if (step == 8) walker.SetParent(nullptr, true);
}

const MoveCase kMoveCases[] = {
    {"ArmedUnitsMeet", TwoArmed, Meet},
    {"ArmedUnitsOnlyWalk", TwoArmed, Meet, true, false},
    {"ArmedUnitsOnlyTurn", TwoArmed, Meet, false, true},
    {"BodyOnAMovingBody", Mounted, Forward},
    {"BodyOnAMovingBodyBothAsked", MountedBothMoved, RideAbove},
    {"BodyOnAMovingBodyBothAskedRunsIntoAPost", MountedBothMovedIntoAPost, RideAbove},
    {"ColliderPutUnderAMovingBody", PickUp, Forward, true, false, PickUpAtFour},
    {"HolderOfAColliderPutUnderAMovingBody", PickUpHeld, Forward, true, false, PickUpHolderAtFour},
    {"BodyBoardsAPlatformAndStepsOff", Boarding, Forward, true, true, BoardAtThreeLeaveAtEight},
};

void PrintTo(const MoveCase& c, std::ostream* os) {
  *os << c.name;
}

class RequestedMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(RequestedMoves, EndWhereTransformMovesEnd) {
  const MoveCase& c = GetParam();
  const Outcome byRequest = RunScene(c, true), byTransform = RunScene(c, false);
  EXPECT_EQ(byRequest.positions, byTransform.positions);
  EXPECT_EQ(byRequest.rotations, byTransform.rotations);
  EXPECT_EQ(byRequest.journal, byTransform.journal);
  EXPECT_EQ(byRequest.heard, byTransform.heard);
  EXPECT_FALSE(byRequest.journal.empty());  // the scene did meet something
  // A collider put under a body is part of it from then on: they never meet.
  for (const std::string& n : byRequest.journal) EXPECT_NE(n, "carrier:trigger:orb");
}

INSTANTIATE_TEST_SUITE_P(Physics, RequestedMoves, ::testing::ValuesIn(kMoveCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
