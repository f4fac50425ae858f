/*
 * Checks sphere overlaps and raycasts against a small field of colliders, then checks that turned
 * boxes and carried blades meet what their rotation says they should. The sphere and ray tables
 * run once per grid cell size with the same expected names, so an answer that depends on how
 * colliders fall into cells shows up as a failure. Expected results are lists of object names
 * compared in order, which makes the order of hits part of what is tested. The box and blade cases
 * build a fresh world per row and step it one frame, so no contact carries over from one row to
 * the next.
 */
#include <algorithm>

#include "PhysicsFixture.h"

using namespace physics_test;
using V = std::vector<std::string>;

namespace {

// Keeps the order of the query's results, since the callers compare it with an ordered list.
V Names(const std::vector<Collider*>& cs) {
  V out;
  for (const Collider* c : cs) out.push_back(c->gameObject().name());
  return out;
}

// A small field: unit "a" at the origin (layer 0), unit "b" at x = 5 on layer 9, a trigger ball
// "t" of radius 0.5 at (0, 1, 3), and a 60 m wall (too wide for a grid cell) along z = -10.
class Queries : public PhysicsFixture {
 protected:
  void SetUp() override {
    Unit("a", {0, 0, 0});
    Unit("b", {5, 0, 0}).SetLayer(9);
    Trigger("t", {0, 1, 3});
    auto& wall = w.CreateObject("wall");
    wall.transform().SetPosition({0, 1, -10});
    wall.AddComponent<BoxCollider>().SetSize({60, 2, 1});
    // Nothing in the field touches anything else, so this step leaves the two bodies where the
    // tables expect them.
    Step();
  }
};

struct SphereCase {
  const char* name;
  Vec3 center;
  float radius;
  // Bit n admits layer n: 1u << 9 finds only "b", and its complement finds everything but "b".
  uint32_t mask;
  bool includeTriggers;
  V expect;
};

// A unit's side is 0.5 from its axis, so a ball of radius 0.5 at x = 1.0 just touches "a" and
// counts, while x = 1.01 leaves a gap. The capsule's tip is at y = 2 and the ball at 2.6 reaches
// down to 2.1. The wall's face is at z = -10.5: a 0.2 ball at -10.6 meets it, one at -11 does not.
const SphereCase kSphereCases[] = {
    {"InsideABody", {0, 1, 0}, 0.1f, kAllLayers, true, {"a"}},
    {"TouchingTheSideOfABody", {1.0f, 1, 0}, 0.5f, kAllLayers, true, {"a"}},
    {"JustOutsideABody", {1.01f, 1, 0}, 0.5f, kAllLayers, true, {}},
    {"AboveTheCapsuleTip", {0, 2.6f, 0}, 0.5f, kAllLayers, true, {}},
    {"EmptyGround", {20, 1, 20}, 3, kAllLayers, true, {}},
    {"AllInCreationOrder", {2, 1, 0}, 20, kAllLayers, true, {"a", "b", "t", "wall"}},
    {"LayerMaskOfTheFarBody", {2, 1, 0}, 20, 1u << 9, true, {"b"}},
    {"LayerMaskWithoutIt", {2, 1, 0}, 20, ~(1u << 9), true, {"a", "t", "wall"}},
    {"WithoutTriggers", {2, 1, 0}, 20, kAllLayers, false, {"a", "b", "wall"}},
    {"FarAlongTheWideWall", {25, 1, -10.6f}, 0.2f, kAllLayers, true, {"wall"}},
    {"BesideTheWideWall", {25, 1, -11}, 0.2f, kAllLayers, true, {}},
    {"NegativeRadius", {0, 1, 0}, -1, kAllLayers, true, {}},
};

// The grid's cell sizes the tables run with: its own choice, small cells (colliders outside the
// grid), one cell for everything.
const float kCellSizes[] = {0, 0.3f, 100};

TEST_F(Queries, OverlapSphere) {
  std::vector<Collider*> out;
  for (const float cell : kCellSizes) {
    phys.SetCellSize(cell);
    Step();
    for (const SphereCase& c : kSphereCases) {
      // The vector is reused from case to case, so the query has to replace its contents rather
      // than append to them.
      const size_t n = phys.OverlapSphere(c.center, c.radius, out, c.mask, c.includeTriggers);
      EXPECT_EQ(Names(out), c.expect) << c.name << ", cell " << cell;
      EXPECT_EQ(n, c.expect.size()) << c.name << ", cell " << cell;
    }
  }
}

TEST_F(Queries, SeeColliderSwitchedOnSinceTheLastStep) {
  GameObject& late = Unit("late", {40, 0, 40});
  std::vector<Collider*> out;
  // No step runs between creating the unit and asking, nor between switching it off and asking
  // again; the query itself must notice both changes.
  phys.OverlapSphere({40, 1, 40}, 0.2f, out);
  EXPECT_EQ(Names(out), V{"late"});
  late.SetActive(false);
  phys.OverlapSphere({40, 1, 40}, 0.2f, out);
  EXPECT_TRUE(out.empty());
}

struct RayCase {
  const char* name;
  Vec3 origin, direction;
  float maxDistance;
  uint32_t mask;
  V expect;                  // RaycastAll, nearest first
  float firstDistance = -1;  // of the nearest hit, when checked
};

// Distances run to the surface: from x = -3 the side of "a" at -0.5 is 2.5 away and that of "b" at
// 4.5 is 7.5 away, beyond a limit of 7. They are in world units whatever the direction's length:
// {-2, 0, 0} from x = 9 still gives 3.5 to the side of "b" at 5.5.
const RayCase kRayCases[] = {
    {"AlongXNearestFirst", {-3, 1, 0}, {1, 0, 0}, INFINITY, kAllLayers, {"a", "b"}, 2.5f},
    {"BackwardsAlongX", {9, 1, 0}, {-2, 0, 0}, INFINITY, kAllLayers, {"b", "a"}, 3.5f},
    {"ShortOfTheSecond", {-3, 1, 0}, {1, 0, 0}, 7, kAllLayers, {"a"}, 2.5f},
    {"MaskSkipsTheFirst", {-3, 1, 0}, {1, 0, 0}, INFINITY, 1u << 9, {"b"}, 7.5f},
    {"StartingInsideSkipsIt", {0, 1, 0}, {1, 0, 0}, INFINITY, kAllLayers, {"b"}, 4.5f},
    {"DownOntoTheWall", {25, 10, -10}, {0, -1, 0}, INFINITY, kAllLayers, {"wall"}, 8},
    {"ThroughTheTrigger", {0, 1, 10}, {0, 0, -1}, INFINITY, kAllLayers, {"t", "a", "wall"}, 6.5f},
    {"Diagonal", {-4, 1, -4}, {1, 0, 1}, INFINITY, kAllLayers, {"a"}, std::sqrt(32.0f) - 0.5f},
    {"Missing", {-3, 1, 2}, {1, 0, 0}, INFINITY, kAllLayers, {}},
};

TEST_F(Queries, RaycastNearestFirst) {
  std::vector<RaycastHit> hits;
  for (const float cell : kCellSizes) {
    phys.SetCellSize(cell);
    Step();
    for (const RayCase& c : kRayCases) {
      const Ray ray{c.origin, c.direction};
      phys.RaycastAll(ray, hits, c.maxDistance, c.mask);
      V got;
      for (const RaycastHit& h : hits) got.push_back(h.collider->gameObject().name());
      EXPECT_EQ(got, c.expect) << c.name << ", cell " << cell;
      RaycastHit first;
      // The single-hit query must agree with the full list on whether there is a hit.
      const bool any = phys.Raycast(ray, first, c.maxDistance, c.mask);
      EXPECT_EQ(any, !c.expect.empty()) << c.name;
      if (any && c.firstDistance >= 0) {
        EXPECT_NEAR(first.distance, c.firstDistance, 1e-3f) << c.name;
        EXPECT_NEAR(glm::length(first.point - ray.GetPoint(first.distance)), 0, 1e-3f) << c.name;
        EXPECT_LT(glm::dot(first.normal, c.direction), 0) << c.name;  // faces the ray
      }
    }
  }
}

// A 4 x 1 x 0.5 box at the origin turned by `euler` degrees; is a small ball at `probe` in it?
struct BoxCase {
  const char* name;
  Vec3 euler;
  Vec3 probe;
  bool inside;
};

// Half sizes are 2, 0.5 and 0.25. Turned by 45 degrees, the long axis runs toward +x and -z, so
// {1.3, 0, -1.3}, about 1.84 out, is inside, while the mirrored probe lies along the thin axis.
// Tipped by 90 degrees, the box is 0.25 deep along y, and a 0.05 ball at 0.35 reaches down only to
// 0.30.
const BoxCase kBoxCases[] = {
    {"LongAlongX", {0, 0, 0}, {1.9f, 0, 0}, true},
    {"ThinAlongZ", {0, 0, 0}, {0, 0, 1.9f}, false},
    {"TurnedAQuarterLongAlongZ", {0, 90, 0}, {0, 0, 1.9f}, true},
    {"TurnedAQuarterThinAlongX", {0, 90, 0}, {1.9f, 0, 0}, false},
    {"TurnedAnEighthOnTheDiagonal", {0, 45, 0}, {1.3f, 0, -1.3f}, true},
    {"TurnedAnEighthOffTheDiagonal", {0, 45, 0}, {1.3f, 0, 1.3f}, false},
    {"StoodUpLongAlongY", {0, 0, 90}, {0, 1.9f, 0}, true},
    {"StoodUpThinAlongX", {0, 0, 90}, {1.9f, 0, 0}, false},
    {"UprightDeepAlongY", {0, 0, 0}, {0, 0.35f, 0}, true},
    {"TippedForwardThinAlongY", {90, 0, 0}, {0, 0.35f, 0}, false},
    {"TippedForwardDeepAlongZ", {90, 0, 0}, {0, 0, 0.4f}, true},
};

TEST_F(PhysicsFixture, BoxOrientation) {
  for (const BoxCase& c : kBoxCases) {
    World local;
    PhysicsWorld& p = local.GetSystem<PhysicsWorld>();
    auto& box = local.CreateObject("box");
    box.transform().SetRotation(EulerToQuat(c.euler));
    auto& bc = box.AddComponent<BoxCollider>();
    bc.SetSize({4, 1, 0.5f});
    // A trigger ball meeting the box at the probe: the pair test agrees with the query.
    auto& ball = local.CreateObject("ball");
    ball.transform().SetPosition(c.probe);
    auto& s = ball.AddComponent<SphereCollider>();
    s.SetRadius(0.05f);
    s.SetTrigger(true);
    V heard;
    ball.AddComponent<ContactLog>(&heard);
    local.Frame(local.time().fixedDeltaTime());
    std::vector<Collider*> out;
    // Triggers are left out because the probe ball sits at this very spot and would be counted
    // too.
    p.OverlapSphere(c.probe, 0.05f, out, kAllLayers, false);
    EXPECT_EQ(out.size(), c.inside ? 1u : 0u) << c.name;
    EXPECT_EQ(heard.size(), c.inside ? 1u : 0u) << c.name;
    // Checked one way only, as bounds may hold points the box does not: turned by 45 degrees they
    // reach about 1.59 along x and z, so they contain {1.3, 0, 1.3}.
    EXPECT_EQ(bc.bounds().Contains(c.probe) || !c.inside, true) << c.name;
  }
}

// A unit walking into a blade carried by another unit, the blade turned with its carrier; the
// blade (0.2 x 0.2 x 1.2, reaching forward) hits only on the side it points to.
struct BladeCase {
  const char* name;
  float carrierYaw;
  Vec3 foe;
  bool hit;
};

// The blade spans 0.4 to 1.6 ahead of its carrier, and a foe 1.9 away begins at 1.4, so they
// overlap by 0.2 when it points there. Its height is 0.9 to 1.1: a foe raised by 1.8 starts above
// it, one raised by 0.5 does not.
const BladeCase kBladeCases[] = {
    {"PointingAtTheFoe", 90, {1.9f, 0, 0}, true},    {"PointingAway", -90, {1.9f, 0, 0}, false},
    {"PointingAside", 0, {1.9f, 0, 0}, false},       {"PointingAtAFoeBehind", 180, {0, 0, -1.9f}, true},
    {"FoeTooHighAbove", 90, {1.9f, 1.8f, 0}, false}, {"FoeStandingOnARise", 90, {1.9f, 0.5f, 0}, true},
};

TEST_F(PhysicsFixture, BladeTurnsWithItsCarrier) {
  for (const BladeCase& c : kBladeCases) {
    World local;
    V heard;
    auto& carrier = local.CreateObject("carrier");
    carrier.transform().SetRotation(EulerToQuat({0, c.carrierYaw, 0}));
    auto& cap = carrier.AddComponent<CapsuleCollider>();
    cap.SetCenter({0, 1, 0});
    carrier.AddComponent<Rigidbody>().SetKinematic(true);
    auto& blade = local.CreateObject("blade", &carrier.transform());
    blade.transform().SetLocalPosition({0, 1, 1.0f});
    auto& box = blade.AddComponent<BoxCollider>();
    box.SetSize({0.2f, 0.2f, 1.2f});
    box.SetTrigger(true);
    blade.AddComponent<ContactLog>(&heard);
    auto& foe = local.CreateObject("foe");
    foe.transform().SetPosition(c.foe + Vec3(0, 0, 0));
    foe.AddComponent<CapsuleCollider>().SetCenter({0, 1, 0});
    foe.AddComponent<Rigidbody>().SetKinematic(true);
    local.Frame(local.time().fixedDeltaTime());
    // The blade starts 0.4 from the carrier's axis, inside its 0.5 radius, so the exact match also
    // demands that a blade never reports its own carrier. Both bodies are kinematic, and the
    // trigger must still be heard.
    EXPECT_EQ(heard, (c.hit ? V{"blade:trigger:foe"} : V{})) << c.name;
  }
}

}  // namespace
