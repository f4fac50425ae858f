#include <cmath>

#include "PhysicsFixture.h"

using namespace physics_test;
using V = std::vector<std::string>;

namespace {

float GroundDistance(const Vec3& a, const Vec3& b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

// Two unit bodies (radius 0.5) that end up pressed together; after the steps they stand apart.
struct PushCase {
  const char* name;
  Vec3 startA, startB;
  Vec3 moveA;  // MovePosition request for a before the first step (startA for none)
  bool kinematicA, kinematicB;
  float massA = 1, massB = 1;
  bool expectApart;  // false: both are kinematic, nobody moves
};

void PrintTo(const PushCase& c, std::ostream* os) {
  *os << c.name;
}

class PushApart : public PhysicsFixture, public ::testing::WithParamInterface<PushCase> {};

const PushCase kPushCases[] = {
    {"PlacedInsideEachOther", {0, 0, 0}, {0.6f, 0, 0}, {0, 0, 0}, false, false, 1, 1, true},
    {"MovedIntoEachOther", {-3, 0, 0}, {0.5f, 0, 0}, {0.2f, 0, 0}, false, false, 1, 1, true},
    {"MovedIntoAKinematicBody", {-3, 0, 0}, {0.5f, 0, 0}, {0.2f, 0, 0}, false, true, 1, 1, true},
    {"KinematicMovedIntoABody", {-3, 0, 0}, {0.5f, 0, 0}, {0.2f, 0, 0}, true, false, 1, 1, true},
    {"HeavierMovesLess", {0, 0, 0}, {0, 0, 0.6f}, {0, 0, 0}, false, false, 4, 1, true},
    {"OnDifferentGround", {0, 0, 0}, {0.3f, 0.5f, 0.3f}, {0, 0, 0}, false, false, 1, 1, true},
    {"TwoKinematicBodiesStay", {0, 0, 0}, {0.6f, 0, 0}, {0, 0, 0}, true, true, 1, 1, false},
};

TEST_P(PushApart, EndApartOnTheGround) {
  const PushCase& c = GetParam();
  GameObject& a = Unit("a", c.startA, c.kinematicA);
  GameObject& b = Unit("b", c.startB, c.kinematicB);
  a.GetComponent<Rigidbody>()->SetMass(c.massA);
  b.GetComponent<Rigidbody>()->SetMass(c.massB);
  if (c.moveA != c.startA) a.GetComponent<Rigidbody>()->MovePosition(c.moveA);
  const Vec3 aimA = c.moveA, aimB = c.startB;
  Step(3);
  const Vec3 pa = a.transform().position(), pb = b.transform().position();
  // Heights are never changed by a push.
  EXPECT_FLOAT_EQ(pa.y, aimA.y) << c.name;
  EXPECT_FLOAT_EQ(pb.y, aimB.y) << c.name;
  // A kinematic body stays where it was told.
  if (c.kinematicA) {
    EXPECT_EQ(pa, aimA) << c.name;
  }
  if (c.kinematicB) {
    EXPECT_EQ(pb, aimB) << c.name;
  }
  if (c.expectApart) {
    EXPECT_GE(GroundDistance(pa, pb), 1.0f - 1e-3f) << c.name;
  } else {
    EXPECT_LT(GroundDistance(pa, pb), 1.0f) << c.name;
  }
  if (c.massA > c.massB) {
    EXPECT_LT(GroundDistance(pa, aimA), GroundDistance(pb, aimB)) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Physics, PushApart, ::testing::ValuesIn(kPushCases),
                         [](const auto& info) { return std::string(info.param.name); });

using Pushing = PhysicsFixture;

TEST_F(Pushing, ABodyStandingOnAnotherIsNotLiftedOrShoved) {
  GameObject& low = Unit("low", {0, 0, 0});
  GameObject& high = Unit("high", {0, 1.5f, 0});  // straight above: the contact is vertical
  Step(2);
  EXPECT_EQ(low.transform().position(), Vec3(0, 0, 0));
  EXPECT_EQ(high.transform().position(), Vec3(0, 1.5f, 0));
}

TEST_F(Pushing, ABodyIsPushedOutOfAWideWall) {
  // Wider than any grid cell: the wall is paired outside the grid.
  auto& wall = w.CreateObject("wall");
  wall.transform().SetPosition({0, 1, 0});
  wall.AddComponent<BoxCollider>().SetSize({60, 2, 1});
  GameObject& unit = Unit("unit", {20, 0, 0.8f});
  Step();
  EXPECT_NEAR(unit.transform().position().z, 1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(unit.transform().position().x, 20);
  EXPECT_EQ(wall.transform().position(), Vec3(0, 1, 0));
  EXPECT_EQ(Take(), (V{"unit:collision:wall"}));
}

TEST_F(Pushing, AnArmyInACrowdEndsUnpressed) {
  // Many bodies packed into a square; a few steps of pushes spread them out.
  std::vector<GameObject*> units;
  for (int i = 0; i < 100; ++i) {
    const Vec3 at{0.3f * static_cast<float>(i % 10), 0, 0.3f * static_cast<float>(i / 10)};
    units.push_back(&Unit(std::to_string(i), at));
  }
  Step(60);
  float closest = INFINITY;
  for (size_t i = 0; i < units.size(); ++i)
    for (size_t j = i + 1; j < units.size(); ++j)
      closest = std::min(closest,
                         GroundDistance(units[i]->transform().position(), units[j]->transform().position()));
  EXPECT_GT(closest, 0.85f);  // from 0.3 apart; pushes of many neighbours settle gradually
  for (GameObject* u : units) EXPECT_EQ(u->transform().position().y, 0.0f);
}

}  // namespace
