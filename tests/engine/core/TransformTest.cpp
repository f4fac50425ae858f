#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/World.h"

using namespace engine;

namespace {
void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
float QuatDistance(const Quat& a, const Quat& b) {
  return 1.0f - std::abs(glm::dot(a, b));
}
}  // namespace

class EulerRoundTrip : public ::testing::TestWithParam<Vec3> {};

TEST_P(EulerRoundTrip, AnglesComeBackInZeroTo360) {
  const Vec3 in = GetParam();
  const Quat q = EulerToQuat(in);
  const Vec3 out = QuatToEuler(q);
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(out[i], 0.0f);
    EXPECT_LT(out[i], 360.0f);
  }
  EXPECT_LT(QuatDistance(EulerToQuat(out), q), 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Math, EulerRoundTrip,
                         ::testing::Values(Vec3(0, 0, 0), Vec3(0, 90, 0), Vec3(0, -90, 0), Vec3(30, 45, 60),
                                           Vec3(-30, 200, 10), Vec3(89.9f, 10, 0), Vec3(90, 30, 0),
                                           Vec3(0, 0, 180), Vec3(350, 359, 1)),
                         [](const auto& info) { return "angles" + std::to_string(info.index); });

TEST(Math, EulerConventionYawTurnsForwardTowardsRight) {
  // Yaw 90 faces +X; pitch 90 looks down (-Y); Z, then X, then Y.
  ExpectNear(EulerToQuat({0, 90, 0}) * kForward, {1, 0, 0});
  ExpectNear(EulerToQuat({90, 0, 0}) * kForward, {0, -1, 0});
  ExpectNear(QuatToEuler(EulerToQuat({0, -90, 0})), {0, 270, 0});
  ExpectNear(EulerToQuat({0, 90, 90}) * kUp, EulerToQuat({0, 90, 0}) * (EulerToQuat({0, 0, 90}) * kUp));
  EXPECT_NEAR(DeltaAngle(350, 10), 20, 1e-4f);
  EXPECT_NEAR(DeltaAngle(10, 350), -20, 1e-4f);
  EXPECT_NEAR(Angle({1, 0, 0}, {0, 0, 1}), 90, 1e-4f);
}

TEST(Transform, WorldAndLocalRoundTripThroughAHierarchy) {
  World w;
  auto& a = w.CreateObject("a");
  auto& b = w.CreateObject("b", &a.transform());
  auto& c = w.CreateObject("c", &b.transform());
  a.transform().SetPosition({10, 0, 0});
  a.transform().SetEulerAngles({0, 90, 0});
  a.transform().SetLocalScale({2, 2, 2});
  b.transform().SetLocalPosition({0, 0, 1});  // 2 units along a's forward (+X)
  ExpectNear(b.transform().position(), {12, 0, 0});
  ExpectNear(b.transform().forward(), {1, 0, 0});
  ExpectNear(b.transform().lossyScale(), {2, 2, 2});

  c.transform().SetPosition({3, 4, 5});
  ExpectNear(c.transform().position(), {3, 4, 5});
  ExpectNear(b.transform().TransformPoint(c.transform().localPosition()), {3, 4, 5});
  ExpectNear(b.transform().InverseTransformPoint({3, 4, 5}), c.transform().localPosition());

  const Quat q = EulerToQuat({10, 20, 30});
  c.transform().SetRotation(q);
  EXPECT_LT(QuatDistance(c.transform().rotation(), q), 1e-6f);
  // Moving an ancestor moves the cached descendants.
  a.transform().SetPosition({0, 0, 0});
  ExpectNear(b.transform().position(), {2, 0, 0});
  ExpectNear(b.transform().TransformDirection({0, 0, 1}), {1, 0, 0});
}

TEST(Transform, ReparentingKeepsOrKeepsNotTheWorldPlacement) {
  World w;
  auto& p = w.CreateObject("p");
  p.transform().SetPosition({5, 0, 0});
  p.transform().SetEulerAngles({0, 180, 0});
  auto& x = w.CreateObject("x");
  x.transform().SetPosition({1, 2, 3});

  x.transform().SetParent(&p.transform(), true);
  ExpectNear(x.transform().position(), {1, 2, 3});
  ExpectNear(x.transform().localPosition(), {4, 2, -3});

  x.transform().SetParent(nullptr, true);
  ExpectNear(x.transform().position(), {1, 2, 3});

  x.transform().SetParent(&p.transform(), false);
  ExpectNear(x.transform().localPosition(), {1, 2, 3});
  ExpectNear(x.transform().position(), {4, 2, -3});

  // Refused: a cycle.
  x.transform().SetParent(nullptr);
  p.transform().SetParent(&x.transform());
  x.transform().SetParent(&p.transform());
  EXPECT_EQ(x.transform().parent(), nullptr);
  EXPECT_TRUE(w.log().Contains("SetParent refused"));
}

TEST(Transform, ReparentingUnderAHiddenObjectHidesAndBack) {
  World w;
  auto& hidden = w.CreateObject("hidden");
  hidden.SetActive(false);
  auto& x = w.CreateObject("x");
  x.transform().SetParent(&hidden.transform());
  EXPECT_FALSE(x.activeInHierarchy());
  x.transform().SetParent(nullptr);
  EXPECT_TRUE(x.activeInHierarchy());
}

TEST(Transform, SiblingOrder) {
  World w;
  auto& p = w.CreateObject("p");
  auto& a = w.CreateObject("a", &p.transform());
  auto& b = w.CreateObject("b", &p.transform());
  auto& c = w.CreateObject("c", &p.transform());
  c.transform().SetAsFirstSibling();
  EXPECT_EQ(p.transform().GetChild(0), &c.transform());
  EXPECT_EQ(a.transform().GetSiblingIndex(), 1);
  a.transform().SetAsLastSibling();
  EXPECT_EQ(p.transform().GetChild(1), &b.transform());
  EXPECT_EQ(p.transform().GetChild(2), &a.transform());
  b.transform().SetSiblingIndex(0);
  EXPECT_EQ(b.transform().GetSiblingIndex(), 0);
}

TEST(Transform, LookAtRotateAroundAndTranslate) {
  World w;
  auto& t = w.CreateObject("t").transform();
  t.SetPosition({0, 0, 0});
  t.LookAt(Vec3(10, 0, 0));
  ExpectNear(t.forward(), {1, 0, 0});
  EXPECT_NEAR(t.eulerAngles().y, 90, 1e-3f);
  t.LookAt(Vec3(0, 0, 0));  // onto itself: unchanged
  ExpectNear(t.forward(), {1, 0, 0});
  t.Translate({0, 0, 2});  // along its own forward
  ExpectNear(t.position(), {2, 0, 0});
  t.Translate({0, 0, 2}, Space::World);
  ExpectNear(t.position(), {2, 0, 2});
  t.RotateAround({0, 0, 0}, kUp, 90);
  ExpectNear(t.position(), {2, 0, -2});
  ExpectNear(t.forward(), {0, 0, -1});
  t.SetForward({0, 0, 1});
  ExpectNear(t.right(), {1, 0, 0});
  ExpectNear(t.up(), {0, 1, 0});
}

namespace {
struct Placement {
  Vec3 position;
  Quat rotation;
  Vec3 scale;
  bool operator==(const Placement& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

// From scratch, root down, in the order the transform composes its levels.
Placement Reference(const Transform& t) {
  if (!t.parent()) return {t.localPosition(), t.localRotation(), t.localScale()};
  const Placement p = Reference(*t.parent());
  return {p.position + p.rotation * (p.scale * t.localPosition()), p.rotation * t.localRotation(),
          p.scale * t.localScale()};
}

Placement Cached(const Transform& t) {
  return {t.position(), t.rotation(), t.lossyScale()};
}

// Few distinct values, signed zeros among them, so rewrites of the value held and of -0 over +0 occur.
float Pick(Random& r) {
  static const float kValues[] = {0.0f, -0.0f, 1.0f, -2.5f, 0.75f, 3.0f};
  return kValues[r.Range(0, 6)];
}
Vec3 PickVec(Random& r) {
  return {Pick(r), Pick(r), Pick(r)};
}
Quat PickRot(Random& r) {
  return EulerToQuat({Pick(r) * 30, Pick(r) * 30, Pick(r) * 30});
}
}  // namespace

namespace {
// `count` nodes, each under a random earlier one or (one in four) a root.
std::vector<Transform*> RandomTree(World& w, Random& r, int count) {
  std::vector<Transform*> nodes;
  for (int i = 0; i < count; ++i) {
    Transform* parent = i > 0 && r.Range(0, 4) > 0 ? nodes[r.Range(0, i)] : nullptr;
    nodes.push_back(&w.CreateObject("n" + std::to_string(i), parent).transform());
  }
  return nodes;
}
}  // namespace

// Random trees under random writes, re-parenting and reads in random order: every read gives the
// bits of a from-scratch computation, and a node whose placement changed since it was last read
// shows a new version.
class TransformCache : public ::testing::TestWithParam<uint64_t> {};

TEST_P(TransformCache, ReadsMatchAFreshComputationAndVersionsSeeEveryChange) {
  World w;
  Random r(GetParam());
  constexpr int kNodes = 24;
  const std::vector<Transform*> nodes = RandomTree(w, r, kNodes);
  struct Seen {
    bool valid = false;
    Placement placement;
    uint32_t version = 0;
  };
  std::vector<Seen> seen(kNodes);
  std::vector<uint64_t> stamps(kNodes);
  for (int op = 0; op < 3000; ++op) {
    // A node written or re-parented takes a stamp above every stamp any node had before: a reader
    // that kept the newest stamp of a chain of nodes tells from it alone which were written since.
    uint64_t newest = 0;
    for (int i = 0; i < kNodes; ++i) newest = std::max(newest, stamps[i] = nodes[i]->localStamp());
    auto stampsRose = [&] {
      for (int i = 0; i < kNodes; ++i)
        if (nodes[i]->localStamp() != stamps[i]) {
          ASSERT_GT(nodes[i]->localStamp(), newest) << "node " << i << " after op " << op;
        }
    };
    Transform& t = *nodes[r.Range(0, kNodes)];
    switch (r.Range(0, 10)) {
      case 0: {  // a local value reads back as written, -0 included
        const Vec3 v = PickVec(r);
        t.SetLocalPosition(v);
        ASSERT_EQ(std::memcmp(&t.localPosition(), &v, sizeof v), 0);
        break;
      }
      case 1:
        t.SetLocalRotation(PickRot(r));
        break;
      case 2:
        t.SetLocalScale(PickVec(r) + Vec3(4));
        break;
      case 3:
        t.SetLocalPositionAndRotation(PickVec(r), PickRot(r));
        break;
      case 4:
        t.SetPosition(PickVec(r));
        break;
      case 5:
        t.SetRotation(PickRot(r));
        break;
      case 6: {
        Transform* p = r.Range(0, 5) == 0 ? nullptr : nodes[r.Range(0, kNodes)];
        if (!p || !p->IsChildOf(t)) t.SetParent(p, r.Range(0, 2) == 0);
        break;
      }
      case 7: {  // a run of writes sharing one read of the clock, as a pose is written
        uint64_t clock = t.StartLocalWrites();
        for (int k = r.Range(1, 5); k > 0; --k) {
          Transform& x = *nodes[r.Range(0, kNodes)];
          switch (r.Range(0, 3)) {
            case 0:
              x.SetLocalPosition(PickVec(r), clock);
              break;
            case 1:
              x.SetLocalRotationNormalized(PickRot(r), clock);
              break;
            default:
              x.SetLocalScale(PickVec(r) + Vec3(4), clock);
          }
        }
        t.FinishLocalWrites(clock);
        break;
      }
      default: {  // reads, which leave caches current in some places and stale in others
        for (int k = r.Range(1, 4); k > 0; --k) {
          const int i = r.Range(0, kNodes);
          const Transform& x = *nodes[i];
          // Either read first: the version brings the cache up to date too.
          const bool versionFirst = r.Range(0, 2) == 0;
          const uint32_t early = versionFirst ? x.version() : 0;
          const Placement got = Cached(x);
          const uint32_t version = versionFirst ? early : x.version();
          const Placement want = Reference(x);
          ASSERT_EQ(got, want) << "node " << i << " after op " << op;
          if (seen[i].valid && !(seen[i].placement == want)) {
            ASSERT_NE(version, seen[i].version) << "node " << i << " moved unseen after op " << op;
          }
          seen[i] = {true, want, version};
        }
      }
    }
    stampsRose();
  }
  EXPECT_FALSE(w.log().Contains("refused"));
}

// The inline readers take Refresh's commonest walk themselves and leave the rest to it: from every
// state a random tree's caches can be in, they read the bits of a from-scratch computation.
TEST_P(TransformCache, InlineReadsMatchAFreshComputation) {
  World w;
  Random r(GetParam());
  constexpr int kNodes = 16;
  const std::vector<Transform*> nodes = RandomTree(w, r, kNodes);
  for (int op = 0; op < 3000; ++op) {
    Transform& t = *nodes[r.Range(0, kNodes)];
    switch (r.Range(0, 6)) {
      case 0:
        t.SetLocalPosition(PickVec(r));
        break;
      case 1:
        t.SetLocalRotation(PickRot(r));
        break;
      case 2:
        t.SetLocalScale(PickVec(r) + Vec3(4));
        break;
      default: {  // reads by either way, which leave caches current in some places and stale in others
        const Transform& x = *nodes[r.Range(0, kNodes)];
        const bool inlineWay = r.Range(0, 3) > 0;
        const Vec3 p = inlineWay ? x.positionInline() : x.position();
        const Quat q = r.Range(0, 2) == 0 ? x.rotationInline() : x.rotation();
        const Placement want = Reference(x);
        ASSERT_EQ(std::memcmp(&p, &want.position, sizeof p), 0) << "op " << op;
        ASSERT_EQ(std::memcmp(&q, &want.rotation, sizeof q), 0) << "op " << op;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(RandomTrees, TransformCache, ::testing::Values(1u, 2u, 3u, 42u, 1234u));

// A run of writes sharing one read of the clock leaves every node as the same writes made one by one
// would: the same local bits, world placement and version, and the clock where the next write finds it.
class PoseRun : public ::testing::TestWithParam<uint64_t> {};

TEST_P(PoseRun, MatchesTheWritesMadeOneByOne) {
  World one, run;
  Random r(GetParam());
  constexpr int kNodes = 12;
  std::vector<Transform*> a, b;
  for (int i = 0; i < kNodes; ++i) {
    const int parent = i > 0 && r.Range(0, 4) > 0 ? r.Range(0, i) : -1;
    const std::string name = "n" + std::to_string(i);
    a.push_back(&one.CreateObject(name, parent < 0 ? nullptr : a[parent]).transform());
    b.push_back(&run.CreateObject(name, parent < 0 ? nullptr : b[parent]).transform());
  }
  auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  for (int round = 0; round < 200; ++round) {
    Transform& owner = *b[r.Range(0, kNodes)];
    uint64_t clock = owner.StartLocalWrites();
    for (int k = r.Range(0, 14); k > 0; --k) {
      const int i = r.Range(0, kNodes);
      switch (r.Range(0, 3)) {
        case 0: {
          const Vec3 v = PickVec(r);
          a[i]->SetLocalPosition(v);
          b[i]->SetLocalPosition(v, clock);
          break;
        }
        case 1: {
          const Quat q = glm::normalize(PickRot(r));
          a[i]->SetLocalRotationNormalized(q);
          b[i]->SetLocalRotationNormalized(q, clock);
          break;
        }
        default: {
          const Vec3 v = PickVec(r) + Vec3(4);
          a[i]->SetLocalScale(v);
          b[i]->SetLocalScale(v, clock);
        }
      }
    }
    owner.FinishLocalWrites(clock);
    // Read only some rounds, so that later runs also meet caches left stale.
    if (r.Range(0, 3) > 0) continue;
    for (int i = 0; i < kNodes; ++i) {
      ASSERT_TRUE(same(a[i]->localPosition(), b[i]->localPosition())) << "node " << i << " round " << round;
      ASSERT_TRUE(same(a[i]->localRotation(), b[i]->localRotation())) << "node " << i << " round " << round;
      ASSERT_TRUE(same(a[i]->localScale(), b[i]->localScale())) << "node " << i << " round " << round;
      ASSERT_EQ(a[i]->version(), b[i]->version()) << "node " << i << " round " << round;
      ASSERT_EQ(Cached(*a[i]), Cached(*b[i])) << "node " << i << " round " << round;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(RandomTrees, PoseRun, ::testing::Values(1u, 7u, 99u));

// World-space writes under a parent store exactly the local values of the plain inverse: the
// common containers (identity rotation, unit scale) take a shorter way that must not change a bit,
// signed zeros and non-finite values included.
namespace {
struct ParentCase {
  const char* name;
  Vec3 position;
  Quat rotation;
  Vec3 scale;
  bool goesLocal;  // a world rotation written under it is its own local rotation
};

const ParentCase kParents[] = {
    {"identity", {0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}, true},
    {"identity_moved", {3, -0.0f, -2.5f}, {1, 0, 0, 0}, {1, 1, 1}, true},
    {"negative_zero_axis", {0, 0, 0}, {1, -0.0f, 0, 0}, {1, 1, 1}, false},
    {"negative_zero_w", {0, 0, 0}, {-1, 0, 0, 0}, {1, 1, 1}, false},
    {"yawed", {1, 2, 3}, {0.70710677f, 0, 0.70710677f, 0}, {1, 1, 1}, false},
    {"identity_scaled", {0, 0, 0}, {1, 0, 0, 0}, {2, 1, 0.5f}, true},
    {"identity_flat", {0, 0, 0}, {1, 0, 0, 0}, {1, 0, 1}, true},
    {"unnormalised", {0, 1, 0}, {2, 0, 0, 0}, {1, 1, 1}, false},
};

const Vec3 kTargets[] = {{1.5f, -2, 7},       {-0.0f, 0, -0.0f},    {0, -0.0f, 0}, {3, -0.0f, -2.5f},
                         {1e30f, -1e-30f, 4}, {INFINITY, 1, -0.0f}, {NAN, 0, 1}};

const Quat kTurns[] = {
    {1, 0, 0, 0},         {0.70710677f, 0, -0.70710677f, 0}, {-0.0f, 0, 1, -0.0f}, {0, -0.0f, 1, -0.0f},
    {0, -0.0f, -0.0f, 1}, {0.5f, 0.5f, 0.5f, 0.5f},          {0, 0, 0, 0}};

// Bit for bit, except that any NaN matches any NaN (compilers do not keep NaN payloads).
template <class V>
bool SameBits(const V& a, const V& b) {
  for (int i = 0; i < V::length(); ++i)
    if (!(std::isnan(a[i]) && std::isnan(b[i])) && std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
      return false;
  return true;
}
}  // namespace

class WorldWrites : public ::testing::TestWithParam<ParentCase> {};

TEST_P(WorldWrites, StoreTheBitsOfThePlainInverse) {
  const ParentCase& pc = GetParam();
  World w;
  auto& parent = w.CreateObject("parent");  // a root: its world values are its local ones
  auto& child = w.CreateObject("child", &parent.transform());
  parent.transform().SetLocalPosition(pc.position);
  parent.transform().SetLocalRotationNormalized(pc.rotation);  // kept as given, -0 and all
  parent.transform().SetLocalScale(pc.scale);
  Transform& t = child.transform();
  const Vec3 pp = parent.transform().position();
  const Quat pr = parent.transform().rotation();
  const Vec3 ps = parent.transform().lossyScale();
  ASSERT_TRUE(SameBits(pr, pc.rotation));
  auto d = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
  for (const Vec3& p : kTargets) {
    const Vec3 v = glm::inverse(pr) * (p - pp);
    const Vec3 want{d(v.x, ps.x), d(v.y, ps.y), d(v.z, ps.z)};
    const Vec3 got = parent.transform().InverseTransformPoint(p);
    EXPECT_TRUE(SameBits(got, want)) << p.x << "," << p.y << "," << p.z;
    t.SetPosition(p);
    EXPECT_TRUE(SameBits(t.localPosition(), want)) << p.x << "," << p.y << "," << p.z;
    for (const Quat& q : kTurns) {
      const Quat wantRot = glm::normalize(glm::inverse(pr) * q);
      t.SetRotation(q);
      EXPECT_TRUE(SameBits(t.localRotation(), wantRot)) << q.w << "," << q.y;
      // Where the transform says so, a turn of finite parts none of them -0 is stored as itself,
      // normalised: the form a troop's turn is written in.
      EXPECT_EQ(t.RotationGoesLocal(), pc.goesLocal);
      const bool noNegativeZero =
          std::bit_cast<uint32_t>(q.x) != 0x80000000u && std::bit_cast<uint32_t>(q.y) != 0x80000000u &&
          std::bit_cast<uint32_t>(q.z) != 0x80000000u && std::bit_cast<uint32_t>(q.w) != 0x80000000u;
      if (pc.goesLocal && noNegativeZero) {
        EXPECT_TRUE(SameBits(t.localRotation(), glm::dot(q, q) == 1.0f ? q : glm::normalize(q)))
            << q.w << "," << q.y;
      }
      t.SetPositionAndRotation(p, q);
      EXPECT_TRUE(SameBits(t.localPosition(), want));
      EXPECT_TRUE(SameBits(t.localRotation(), wantRot));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Parents, WorldWrites, ::testing::ValuesIn(kParents),
                         [](const auto& info) { return std::string(info.param.name); });

// A world write under a container under a root, the troop's own case, works from the container as it
// stands after whatever moved since the last write, whether its cache was read in between or not:
// the bits of the plain inverse of its from-scratch placement.
TEST(Transform, WorldWritesUnderAContainerSeeWhatMovedAbove) {
  enum Move { kNothing, kSibling, kRootMoves, kRootTurns, kRootScales, kBoxMoves, kBoxTurns, kBoxScales };
  const struct {
    const char* name;
    Move move;
  } kMoves[] = {{"nothing", kNothing},      {"sibling", kSibling},        {"root_moves", kRootMoves},
                {"root_turns", kRootTurns}, {"root_scales", kRootScales}, {"box_moves", kBoxMoves},
                {"box_turns", kBoxTurns},   {"box_scales", kBoxScales}};
  World w;
  Transform& root = w.CreateObject("root").transform();
  Transform& box = w.CreateObject("box", &root).transform();
  Transform& troop = w.CreateObject("troop", &box).transform();
  Transform& sibling = w.CreateObject("sibling", &box).transform();
  auto d = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
  float step = 1.0f;
  for (const auto& m : kMoves) {
    for (const bool readBetween : {false, true}) {
      step += 0.25f;
      switch (m.move) {
        case kNothing:
          break;
        case kSibling:
          sibling.SetPosition({step, 0, -step});
          break;
        case kRootMoves:
          root.SetLocalPosition({step, -1, 2});
          break;
        case kRootTurns:
          root.SetLocalRotation(EulerToQuat({0, 30 * step, 0}));
          break;
        case kRootScales:
          root.SetLocalScale({step, 1, 2});
          break;
        case kBoxMoves:
          box.SetLocalPosition({-step, 0.5f, 3});
          break;
        case kBoxTurns:
          box.SetLocalRotation(EulerToQuat({0, -45 * step, 0}));
          break;
        case kBoxScales:
          box.SetLocalScale({1, step, 0.5f});
          break;
      }
      if (readBetween) (void)box.position();
      // Twice: the second write finds nothing moved above since the first.
      for (const Vec3 target : {Vec3(1.5f, -2, 7), Vec3(-3, 0, step)}) {
        troop.SetPosition(target);
        const Placement b = Reference(box);
        const Vec3 v = glm::inverse(b.rotation) * (target - b.position);
        const Vec3 want{d(v.x, b.scale.x), d(v.y, b.scale.y), d(v.z, b.scale.z)};
        EXPECT_TRUE(SameBits(troop.localPosition(), want)) << m.name << (readBetween ? " read" : "");
      }
    }
  }
}
