// Colliders below a body (a weapon on an arm of a unit inside an army) are placed from the body
// down. Whatever moves — the body, the army above it, a limb between — the physics world must see
// each collider exactly where its transform says it is, step after step.
#include <cmath>

#include "engine/core/Random.h"

#include "PhysicsFixture.h"

using namespace physics_test;

namespace {

struct Scene {
  GameObject* army;
  GameObject* unit;
  GameObject* arm;
  GameObject* blade;
  GameObject* hip;
};

Scene Build(World& w) {
  Scene s;
  s.army = &w.CreateObject("army");
  s.army->transform().SetPosition({10, 0, -4});
  s.army->transform().SetRotation(glm::angleAxis(0.7f, kUp));
  s.army->transform().SetLocalScale({1.5f, 1.5f, 1.5f});
  s.unit = &w.CreateObject("unit", &s.army->transform());
  s.unit->transform().SetLocalPosition({2, 0, 1});
  auto& cap = s.unit->AddComponent<CapsuleCollider>();
  cap.SetCenter({0, 1, 0});
  s.unit->AddComponent<Rigidbody>();
  s.hip = &w.CreateObject("hip", &s.unit->transform());
  s.hip->transform().SetLocalPosition({0, 0.8f, -0.6f});
  s.hip->transform().SetLocalRotation(glm::angleAxis(1.2f, kUp));
  s.arm = &w.CreateObject("arm", &s.unit->transform());
  s.arm->transform().SetLocalPosition({0.3f, 1.2f, 0.2f});
  s.arm->transform().SetLocalScale({1, 1.5f, 2});
  s.blade = &w.CreateObject("blade", &s.arm->transform());
  s.blade->transform().SetLocalPosition({0, 0, 1.5f});
  auto& box = s.blade->AddComponent<BoxCollider>();
  box.SetSize({0.2f, 0.2f, 0.2f});
  box.SetTrigger(true);
  return s;
}

struct PartCase {
  const char* name;
  void (*change)(Scene& s, int step);  // before each step
};

const PartCase kPartCases[] = {
    {"BodyMovedByRequest",
     [](Scene& s, int step) {
       s.unit->GetComponent<Rigidbody>()->MovePosition(s.unit->transform().position() + Vec3(0.9f, 0, 0));
       if (step % 2) s.unit->GetComponent<Rigidbody>()->MoveRotation(glm::angleAxis(0.5f * step, kUp));
     }},
    {"BodyMovedByItsTransform",
     [](Scene& s, int step) {
       s.unit->transform().SetLocalPosition({2.0f + step, 0, 1});
     }},
    {"ArmyAboveTheBodyMoves",
     [](Scene& s, int step) {
       s.army->transform().SetPosition({10.0f - step, 0, -4});
       if (step % 3 == 0) s.army->transform().SetLocalScale(Vec3(1.0f + 0.25f * step));
     }},
    {"LimbBetweenTurns",
     [](Scene& s, int step) {
       s.arm->transform().SetLocalRotation(glm::angleAxis(0.8f * step, Vec3(1, 0, 0)));
     }},
    {"ChangesOnlyNowAndThen",
     [](Scene& s, int step) {
       if (step % 4 == 1) s.arm->transform().SetLocalRotation(glm::angleAxis(1.1f * step, kUp));
       if (step % 4 == 3) s.unit->GetComponent<Rigidbody>()->MovePosition({-5.0f * step, 0, 3});
     }},
    // What lies between the blade and its body changes, while the blade keeps its parent.
    {"LimbMovedToAnotherPart",
     [](Scene& s, int step) {
       s.unit->GetComponent<Rigidbody>()->MovePosition({0.5f * step, 0, 1});
       if (step == 3) s.arm->transform().SetParent(&s.hip->transform(), false);
       if (step == 6) s.arm->transform().SetParent(&s.unit->transform(), false);
     }},
    // Steps where nothing moves keep the last placement: a change anywhere must still be seen.
    {"BladeAloneMovesNowAndThen",
     [](Scene& s, int step) {
       if (step % 3 == 0) s.blade->transform().SetLocalPosition({0, 0.1f * step, 1.5f});
     }},
    {"ShapeChangesWhileNothingMoves",
     [](Scene& s, int step) {
       s.blade->GetComponent<BoxCollider>()->SetCenter({0, 0, step % 2 ? 0.6f : 0.0f});
       if (step == 4) s.blade->GetComponent<BoxCollider>()->SetSize({0.2f, 0.2f, 0.8f});
     }},
    // Placed anew from its transforms between steps, then those put back as they were.
    {"ShapePlacedWhileAwayBetweenSteps",
     [](Scene& s, int step) {
       if (step % 3 != 1) return;
       const Vec3 was = s.arm->transform().localPosition();
       s.arm->transform().SetLocalPosition(was + Vec3(4, 0, 0));
       s.blade->GetComponent<BoxCollider>()->SetSize({0.2f, 0.2f, 0.2f});
       s.arm->transform().SetLocalPosition(was);
     }},
    // Only the last of a level's values changes: the whole of each level must be compared.
    {"LimbStretchesAlone",
     [](Scene& s, int step) {
       if (step % 3 == 2) s.arm->transform().SetLocalScale({1, 1.5f, step % 2 ? 2.0f : 3.0f});
     }},
    {"LimbTurnsBackToWhereItWas",
     [](Scene& s, int step) {
       s.arm->transform().SetLocalRotation(glm::angleAxis(step % 2 ? 0.9f : 0.0f, Vec3(1, 0, 0)));
     }},
    {"LimbBecomesABodyAndStopsBeingOne",
     [](Scene& s, int step) {
       s.unit->GetComponent<Rigidbody>()->MovePosition({0.5f * step, 0, 1});
       if (step == 3) s.arm->AddComponent<Rigidbody>().SetKinematic(true);
       if (step == 5) s.arm->GetComponent<Rigidbody>()->MovePosition({-3, 1, 2});
       if (step == 7) s.arm->GetComponent<Rigidbody>()->SetEnabled(false);
     }},
};

void PrintTo(const PartCase& c, std::ostream* os) {
  *os << c.name;
}

class PartsOfBodies : public PhysicsFixture, public ::testing::WithParamInterface<PartCase> {};

TEST_P(PartsOfBodies, AreSeenWhereTheirTransformsAre) {
  Scene s = Build(w);
  Step();
  std::vector<Collider*> found;
  for (int step = 0; step < 10; ++step) {
    GetParam().change(s, step);
    Step();
    // The blade is small, so a stale placement is a miss here; the whole box must be seen too.
    const Bounds truth = s.blade->GetComponent<BoxCollider>()->bounds();
    phys.OverlapSphere(truth.center(), 0.01f, found);
    EXPECT_EQ(found, std::vector<Collider*>{s.blade->GetComponent<BoxCollider>()}) << "step " << step;
    const Vec3 unitAt = s.unit->transform().TransformPoint({0, 1, 0});
    phys.OverlapSphere(unitAt, 0.01f, found);
    EXPECT_EQ(found, std::vector<Collider*>{s.unit->GetComponent<CapsuleCollider>()}) << "step " << step;
  }
}

INSTANTIATE_TEST_SUITE_P(Physics, PartsOfBodies, ::testing::ValuesIn(kPartCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A rig's bones are written in any order and any number of times between steps, often with the
// values they already hold (a pose written again as it was). A blade deep below its body must come
// out placed bit for bit where a shape at its transform's world placement is; a twin box at the top
// of the world, given that placement each step, is hit by the same ray at the same distance.
TEST_F(PhysicsFixture, DeepChainWrittenAtRandomIsPlacedAsItsTransform) {
  auto& army = w.CreateObject("army");
  army.transform().SetPosition({3, 0, 2});
  auto& unit = w.CreateObject("unit", &army.transform());
  unit.AddComponent<Rigidbody>().SetKinematic(true);
  constexpr int kLevels = 6;
  std::vector<Transform*> bones;
  Transform* below = &unit.transform();
  for (int d = 0; d < kLevels; ++d) {
    below = &w.CreateObject("bone", below).transform();
    bones.push_back(below);
  }
  auto& blade = w.CreateObject("blade", below);
  bones.push_back(&blade.transform());
  auto& box = blade.AddComponent<BoxCollider>();
  box.SetSize({0.3f, 0.1f, 0.5f});
  box.SetTrigger(true);
  auto& twin = w.CreateObject("twin");
  auto& twinBox = twin.AddComponent<BoxCollider>();
  twinBox.SetSize({0.3f, 0.1f, 0.5f});
  twinBox.SetTrigger(true);

  Random random(7);
  // Few values a level, so that a write often stores what is there, or what was there before.
  auto write = [&](Transform& t) {
    const int v = random.Range(0, 3);
    switch (random.Range(0, 3)) {
      case 0:
        t.SetLocalPosition({0.1f * v, 0.25f, 0.05f * v});
        break;
      case 1:
        t.SetLocalRotation(glm::angleAxis(0.3f * v, glm::normalize(Vec3(1, 1, 0))));
        break;
      default:
        t.SetLocalScale({1, 1.0f + 0.1f * v, 1});
        break;
    }
  };
  std::vector<RaycastHit> hits;
  for (int step = 0; step < 200; ++step) {
    // Steps with nothing written, with one level written, and with several, some of them written
    // twice, lower or higher in the chain than the one before.
    const int writes = step % 4 == 3 ? 0 : step % 4 == 1 ? 1 : random.Range(2, 5);
    for (int k = 0; k < writes; ++k) write(*bones[random.Range(0, kLevels + 1)]);
    if (step % 7 == 6) unit.transform().SetLocalPosition({0.2f * step, 0, 0});
    const Transform& t = blade.transform();
    twin.transform().SetLocalPosition(t.position());
    twin.transform().SetLocalRotationNormalized(t.rotation());
    twin.transform().SetLocalScale(t.lossyScale());
    Step();
    const Vec3 center = t.TransformPoint({0, 0, 0.1f});
    phys.RaycastAll({center + Vec3(0.01f, 2, 0.02f), {0, -1, 0}}, hits, 4);
    const RaycastHit *ours = nullptr, *its = nullptr;
    for (const RaycastHit& h : hits) {
      if (h.collider == &box) ours = &h;
      if (h.collider == &twinBox) its = &h;
    }
    ASSERT_TRUE(ours && its) << "step " << step;
    EXPECT_EQ(ours->distance, its->distance) << "step " << step;
    EXPECT_EQ(ours->point, its->point) << "step " << step;
  }
}

// Placements are worked out two at a time, side by side, chains of any depths together: each blade
// must still come out bit for bit where a shape at its own transform is, whichever chain it shares
// the work with, the longer or the shorter, and however its bones were written.
TEST_F(PhysicsFixture, ChainsOfManyDepthsSideBySideArePlacedAsTheirTransforms) {
  constexpr int kDepths[] = {6, 1, 4, 4, 0, 2, 7, 3, 5};
  struct Rig {
    Transform* unit = nullptr;
    std::vector<Transform*> levels;  // bones and the blade
    Transform* blade = nullptr;
    BoxCollider* box = nullptr;
    Transform* twin = nullptr;
    BoxCollider* twinBox = nullptr;
  };
  auto& army = w.CreateObject("army");
  army.transform().SetPosition({3, 0, 2});
  army.transform().SetRotation(glm::angleAxis(0.4f, kUp));
  std::vector<Rig> rigs;
  for (int depth : kDepths) {
    Rig r;
    auto& unit = w.CreateObject("unit", &army.transform());
    unit.transform().SetLocalPosition({10.0f * static_cast<float>(rigs.size()), 0, 0});
    unit.AddComponent<Rigidbody>().SetKinematic(true);
    r.unit = &unit.transform();
    Transform* below = r.unit;
    for (int d = 0; d < depth; ++d) {
      below = &w.CreateObject("bone", below).transform();
      below->SetLocalPosition({0, 0.3f, 0.1f});
      r.levels.push_back(below);
    }
    auto& blade = w.CreateObject("blade", below);
    r.blade = &blade.transform();
    r.levels.push_back(r.blade);
    r.box = &blade.AddComponent<BoxCollider>();
    r.box->SetSize({0.3f, 0.1f, 0.5f});
    r.box->SetTrigger(true);
    rigs.push_back(r);
  }
  for (Rig& r : rigs) {
    auto& twin = w.CreateObject("twin");
    r.twin = &twin.transform();
    r.twinBox = &twin.AddComponent<BoxCollider>();
    r.twinBox->SetSize({0.3f, 0.1f, 0.5f});
    r.twinBox->SetTrigger(true);
  }

  Random random(11);
  std::vector<RaycastHit> hits;
  for (int step = 0; step < 120; ++step) {
    for (size_t i = 0; i < rigs.size(); ++i) {
      Rig& r = rigs[i];
      // Some rigs still, some posed anew, some moved as a whole.
      if ((step + static_cast<int>(i)) % 3 != 0) {
        Transform& t = *r.levels[random.Range(0, static_cast<int>(r.levels.size()))];
        t.SetLocalRotation(
            glm::angleAxis(0.2f * static_cast<float>(random.Range(0, 4)), glm::normalize(Vec3(1, 1, 0))));
        t.SetLocalScale({1, 1.0f + 0.1f * static_cast<float>(random.Range(0, 3)), 1});
      }
      if ((step + static_cast<int>(i)) % 5 == 0)
        r.unit->SetLocalPosition(r.unit->localPosition() + Vec3(0, 0, 0.3f));
    }
    for (Rig& r : rigs) {
      r.twin->SetLocalPosition(r.blade->position());
      r.twin->SetLocalRotationNormalized(r.blade->rotation());
      r.twin->SetLocalScale(r.blade->lossyScale());
    }
    Step();
    for (size_t i = 0; i < rigs.size(); ++i) {
      const Rig& r = rigs[i];
      const Vec3 center = r.blade->TransformPoint({0, 0, 0.1f});
      phys.RaycastAll({center + Vec3(0.01f, 3, 0.02f), {0, -1, 0}}, hits, 6);
      const RaycastHit *ours = nullptr, *its = nullptr;
      for (const RaycastHit& h : hits) {
        if (h.collider == r.box) ours = &h;
        if (h.collider == r.twinBox) its = &h;
      }
      ASSERT_TRUE(ours && its) << "rig " << i << " step " << step;
      EXPECT_EQ(ours->distance, its->distance) << "rig " << i << " step " << step;
      EXPECT_EQ(ours->point, its->point) << "rig " << i << " step " << step;
    }
  }
}

// Colliders are worked on a few at a time: the ways of placing them must not get in each other's
// way when they sit side by side. Side by side here: a blade on a body moved by request; a blade
// too deep below its body to be followed (its body is written out mid-step); a blade on a body
// inside a body moved by request; a ball on an object with no body, moved by its transform. A few
// units, not a whole number of batches; and enough of them that the sync asks for what it reads
// ahead of reading it.
class ManyKindsOfParts : public PhysicsFixture, public ::testing::WithParamInterface<int> {};

TEST_P(ManyKindsOfParts, AreAllSeenWhereTheirTransformsAre) {
  const int kUnits = GetParam();
  std::vector<Rigidbody*> moved;
  std::vector<Transform*> loose;
  std::vector<Collider*> parts;
  auto blade = [&](Transform& below) {
    auto& b = w.CreateObject("blade", &below);
    b.transform().SetLocalPosition({0, 0.5f, 1});
    b.transform().SetLocalRotation(glm::angleAxis(0.3f, Vec3(1, 0, 0)));
    auto& box = b.AddComponent<BoxCollider>();
    box.SetSize({0.2f, 0.2f, 0.6f});
    box.SetTrigger(true);
    parts.push_back(&box);
  };
  for (int i = 0; i < kUnits; ++i) {
    const Vec3 at{6.0f * i, 0, 0};
    if (i % 4 == 3) {
      auto& go = w.CreateObject("loose");
      go.transform().SetPosition(at);
      parts.push_back(&go.AddComponent<SphereCollider>());
      loose.push_back(&go.transform());
      continue;
    }
    auto& unit = Unit("unit", at);
    moved.push_back(unit.GetComponent<Rigidbody>());
    Transform* below = &unit.transform();
    if (i % 4 == 1)
      for (int d = 0; d < 20; ++d) below = &w.CreateObject("bone", below).transform();
    if (i % 4 == 2) {
      auto& mount = w.CreateObject("mount", below);
      mount.transform().SetLocalPosition({0, 1, 0});
      mount.AddComponent<Rigidbody>().SetKinematic(true);
      below = &mount.transform();
    }
    blade(*below);
  }
  std::vector<Collider*> found;
  for (int step = 0; step < 6; ++step) {
    for (size_t k = 0; k < moved.size(); ++k) {
      moved[k]->MovePosition(moved[k]->position() + Vec3(0.3f, 0, 0.1f * static_cast<float>(k % 3)));
      moved[k]->MoveRotation(glm::angleAxis(0.4f * static_cast<float>(step + k), kUp));
    }
    for (Transform* t : loose) t->SetPosition(t->position() + Vec3(0, 0, 0.5f));
    Step();
    for (Collider* c : parts) {
      phys.OverlapSphere(c->bounds().center(), 0.01f, found);
      EXPECT_EQ(found, std::vector<Collider*>{c}) << c->gameObject().name() << " at step " << step;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Physics, ManyKindsOfParts, ::testing::Values(23, 700));

}  // namespace
