#include <functional>

#include "PhysicsFixture.h"

using namespace physics_test;

namespace {

// A row of kinematic units, each with a kinematic mate pressed against its side and a trigger
// "blade" touching it and nothing else: enough colliders of one width that the ground grid, not
// the pairing outside it, finds the pairs. Each case changes something between two steps and
// gives the pairs found the step before and the step after, and the enters heard in that step.
constexpr int kRow = 40;

struct Crowd {
  std::vector<GameObject*> units, mates, blades;
};

struct ChangeCase {
  const char* name;
  std::function<void(PhysicsWorld&, Crowd&)> before;  // while building, before the first step
  std::function<void(PhysicsWorld&, Crowd&)> change;
  size_t pairsBefore, pairsAfter, entersAfter;
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
  *os << c.name;
}

void Nothing(PhysicsWorld&, Crowd&) {}

const ChangeCase kChangeCases[] = {
    {"NothingChanges", Nothing, Nothing, kRow, kRow, 0},
    {"UnitsTurnDynamic", Nothing,
     [](PhysicsWorld&, Crowd& c) {
       for (GameObject* u : c.units) u->GetComponent<Rigidbody>()->SetKinematic(false);
     },
     kRow, 2 * kRow, kRow},
    {"UnitsTurnDynamicAndBackBetweenSteps", Nothing,
     [](PhysicsWorld&, Crowd& c) {
       for (GameObject* u : c.units) u->GetComponent<Rigidbody>()->SetKinematic(false);
       for (GameObject* u : c.units) u->GetComponent<Rigidbody>()->SetKinematic(true);
     },
     kRow, kRow, 0},
    {"BladesTurnSolid", Nothing,
     [](PhysicsWorld&, Crowd& c) {
       for (GameObject* b : c.blades) b->GetComponent<SphereCollider>()->SetTrigger(false);
     },
     kRow, 0, 0},
    {"LayersComeToIgnoreEachOther", Nothing, [](PhysicsWorld& p, Crowd&) { p.IgnoreLayerCollision(8, 9); },
     kRow, 0, 0},
    {"UnitsMoveToALayerTheBladesMeet", [](PhysicsWorld& p, Crowd&) { p.IgnoreLayerCollision(8, 9); },
     [](PhysicsWorld&, Crowd& c) {
       for (GameObject* u : c.units) u->SetLayer(10);
     },
     0, kRow, kRow},
    {"BladesMoveToTheNextUnitsBody",
     [](PhysicsWorld&, Crowd& c) {
       for (int i = 0; i < kRow; ++i) c.blades[i]->transform().SetParent(&c.units[i]->transform());
     },
     [](PhysicsWorld&, Crowd& c) {
       for (int i = 0; i < kRow; ++i)
         c.blades[i]->transform().SetParent(&c.units[(i + 1) % kRow]->transform());
     },
     0, kRow, kRow},
};

class ChangesBetweenSteps : public PhysicsFixture, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangesBetweenSteps, AreSeenByTheNextStep) {
  const ChangeCase& c = GetParam();
  Crowd crowd;
  for (int i = 0; i < kRow; ++i) {
    const float x = 2.0f * static_cast<float>(i);
    crowd.units.push_back(&Unit("unit", {x, 0, 0}, /*kinematic=*/true));
    crowd.mates.push_back(&Unit("mate", {x, 0, 0.8f}, /*kinematic=*/true));
    crowd.blades.push_back(&Trigger("blade", {x + 0.6f, 1, 0}, 0.3f));
    crowd.units.back()->SetLayer(9);
    crowd.mates.back()->SetLayer(9);
    crowd.blades.back()->SetLayer(8);
  }
  c.before(phys, crowd);
  Step(2);
  ASSERT_LT(phys.cellSize(), 1.1f) << "the crowd is meant to be paired on the grid";
  EXPECT_EQ(phys.overlappingPairs(), c.pairsBefore);
  Take();
  c.change(phys, crowd);
  Step();
  EXPECT_EQ(phys.overlappingPairs(), c.pairsAfter);
  EXPECT_EQ(Take().size(), 2 * c.entersAfter);  // both sides hear each enter
}

INSTANTIATE_TEST_SUITE_P(Physics, ChangesBetweenSteps, ::testing::ValuesIn(kChangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
