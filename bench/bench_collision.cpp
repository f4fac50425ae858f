// Army-scale collision: N upright capsules each running toward a random point with one weapon
// trigger in front of it, through our collision layer and, when Bullet is present, through Bullet
// in the same run with the same bodies, triggers and steering. Prints one line per size:
//   collision N=<n> ours_ms_per_step=<x> [bullet_ms_per_step=<y> ratio=<y/x>]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/HugePages.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#ifdef BRANNOCH_HAVE_BULLET
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>
#endif

using namespace engine;

// Heap allocations made while a physics step runs (the steady state should make none).
namespace {
// Measures the CPU time of one physics step for armies of 200 to 100,000 units. Each benchmark
// builds its own Steering from the same seed, so both engines start with the same places and
// goals, warms up for three steps and then times the physics alone, with the steering left out.
// The results meet in g_results under the army size, and main prints them after the benchmarks
// have run. These two variables let the replaced operator new count allocations during our timed
// steps.
bool g_countAllocs = false;
long g_allocs = 0;
}  // namespace

// Replaces the global operator for the whole program, but counts only while the flag is up. malloc
// may return null for a size of 0, which would look like a failure here, so one byte is asked for.
void* operator new(std::size_t n) {
  if (g_countAllocs) ++g_allocs;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so both forms of delete have to hand it to
// free.
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

constexpr float kStep = 0.02f;
// At 0.02 s a step this is 5 per second, the velocity BM_Bullet arrives at when it divides the
// move by kStep.
constexpr float kSpeed = 0.1f;  // per step, as unit speeds are
constexpr float kRadius = 0.5f, kHeight = 2.0f;
const Vec3 kWeaponSize{0.3f, 0.3f, 1.2f};
const Vec3 kWeaponOffset{0, 1.0f, 1.0f};
constexpr int kWeaponLayer = 8;

// The thread's own CPU time: on a shared machine other processes on the same core would
// otherwise be counted as ours.
double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Milliseconds per step. Zero means not measured, and main leaves that figure out.
struct Results {
  double ours = 0, bullet = 0;
};
std::map<int, Results> g_results;

// The steering both sides share: head for the goal, pick a new one on arrival.
struct Steering {
  // The seed depends on n alone, which gives both engines the same draws. It is never zero for
  // these sizes (200 gives 1583801), and it must not be, since the generator would then return
  // zero for ever.
  explicit Steering(int n) : rng(static_cast<uint64_t>(n) * 7919u + 1) {
    // The area grows with n, so the crowding is equal at every size: 200 units get a side of about
    // 34.6. It has to be set before the first RandomPoint, which scales by it.
    side = std::sqrt(6.0f * static_cast<float>(n));  // about 6 square metres a unit
    pos.resize(n);
    goal.resize(n);
    for (int i = 0; i < n; ++i) {
      pos[i] = RandomPoint();
      goal[i] = RandomPoint();
    }
  }
  // Values in braces are evaluated from left to right, so x takes the first draw and z the second
  // on any compiler.
  Vec3 RandomPoint() { return {Uniform() * side, 0, Uniform() * side}; }
  // A xorshift generator. The top 24 bits over 2^24 give a value from 0 up to but not including 1,
  // and a float holds 24 bits exactly, so nothing rounds up to 1.
  float Uniform() {
    rng ^= rng << 13;
    rng ^= rng >> 7;
    rng ^= rng << 17;
    return static_cast<float>(rng >> 40) / static_cast<float>(1u << 24);
  }
  // Next position and heading of unit i standing at `at`.
  void Next(int i, const Vec3& at, Vec3& to, float& yawRadians) {
    Vec3 d = goal[i] - at;
    d.y = 0;
    float len = std::sqrt(d.x * d.x + d.z * d.z);
    if (len < 1.0f) {
      goal[i] = RandomPoint();
      d = goal[i] - at;
      d.y = 0;
      // The lower bound keeps the division below from dividing by zero if the new goal falls right
      // where the unit stands.
      len = std::max(1e-3f, std::sqrt(d.x * d.x + d.z * d.z));
    }
    d /= len;
    to = {at.x + d.x * kSpeed, 0, at.z + d.z * kSpeed};
    // With x first, yaw 0 faces +z and a heading along +x gives a quarter turn, so the weapon,
    // which is offset along +z, points where the unit is going.
    yawRadians = std::atan2(d.x, d.z);
  }
  uint64_t rng;
  float side;
  std::vector<Vec3> pos, goal;
};

// BRANNOCH_BENCH_STEPS overrides the number of measured steps (longer runs for profiling).
int StepsFor(int n) {
  // Text that is not a positive number is ignored, as atoi gives 0 for it. Otherwise 200 units get
  // 50 steps, 20,000 get 20 and 100,000 get 10.
  if (const char* s = std::getenv("BRANNOCH_BENCH_STEPS"); s && std::atoi(s) > 0) return std::atoi(s);
  return n >= 100000 ? 10 : n >= 20000 ? 20 : 50;
}

class Blade : public Component {
 public:
  void OnTriggerEnter(Collider&) override { ++hits; }
  int hits = 0;
};

void BM_Ours(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Steering steer(n);
  World w;
  PhysicsWorld& phys = w.GetSystem<PhysicsWorld>();
  phys.SetStageTiming(true);
  phys.IgnoreLayerCollision(kWeaponLayer, kWeaponLayer);  // weapons meet bodies, not each other
  std::vector<Rigidbody*> bodies;
  for (int i = 0; i < n; ++i) {
    auto& unit = w.CreateObject("unit");
    unit.transform().SetPosition(steer.pos[i]);
    auto& cap = unit.AddComponent<CapsuleCollider>();
    cap.SetRadius(kRadius);
    cap.SetHeight(kHeight);
    // The unit's origin is on the ground, so the centre goes up by half the height and the capsule
    // stands on y = 0.
    cap.SetCenter({0, kHeight / 2, 0});
    bodies.push_back(&unit.AddComponent<Rigidbody>());
    auto& weapon = w.CreateObject("weapon", &unit.transform());
    weapon.SetLayer(kWeaponLayer);
    weapon.transform().SetLocalPosition(kWeaponOffset);
    auto& box = weapon.AddComponent<BoxCollider>();
    box.SetSize(kWeaponSize);
    box.SetTrigger(true);
    weapon.AddComponent<Blade>();
  }
  // Starts from where the engine has put each body, not from steer.pos, so units pushed aside head
  // for their goals from their new places.
  auto steerAll = [&] {
    for (int i = 0; i < n; ++i) {
      Vec3 to;
      float yaw;
      steer.Next(i, bodies[i]->position(), to, yaw);
      bodies[i]->MovePosition(to);
      bodies[i]->MoveRotation(glm::angleAxis(yaw, kUp));
    }
  };
  for (int k = 0; k < 3; ++k) {  // warm up: first pushes, first enters, storage grown
    steerAll();
    phys.PhysicsStep(kStep);
  }
  double total = 0;
  // Drops what an earlier size has counted; the warm-up steps ran with counting off.
  g_allocs = 0;
  PhysicsWorld::StageTimes stages;
  for (auto _ : state) {
    steerAll();
    const double t0 = CpuSeconds();
    // The flag is up for the step alone, so allocations by the steering or the benchmark library
    // are not counted.
    g_countAllocs = true;
    phys.PhysicsStep(kStep);
    g_countAllocs = false;
    const double s = CpuSeconds() - t0;
    state.SetIterationTime(s);
    total += s;
    const PhysicsWorld::StageTimes& t = phys.stageTimes();
    stages.moves += t.moves, stages.sync += t.sync, stages.grid += t.grid, stages.pairs += t.pairs;
    stages.match += t.match, stages.writeBack += t.writeBack, stages.notices += t.notices;
  }
  // Turns a sum of seconds into milliseconds per step: 0.5 s over 50 steps is 10 ms.
  const double perStep = 1000.0 / static_cast<double>(state.iterations());
  g_results[n].ours = total * perStep;
  // Wall-clock milliseconds per stage (the total above is the thread's CPU time).
  state.counters["moves_ms"] = stages.moves * perStep;
  state.counters["sync_ms"] = stages.sync * perStep;
  state.counters["grid_ms"] = stages.grid * perStep;
  state.counters["pairs_ms"] = stages.pairs * perStep;
  state.counters["match_ms"] = stages.match * perStep;
  state.counters["write_ms"] = stages.writeBack * perStep;
  state.counters["notices_ms"] = stages.notices * perStep;
  state.counters["allocs_per_step"] = static_cast<double>(g_allocs) / static_cast<double>(state.iterations());
  // The state after the last step, not a mean over the run.
  state.counters["pairs"] = static_cast<double>(phys.overlappingPairs());
  state.counters["cell"] = phys.cellSize();
}

#ifdef BRANNOCH_HAVE_BULLET
void BM_Bullet(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Steering steer(n);
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btGhostPairCallback ghostPairs;
  // Without this callback Bullet does not fill the ghosts' own pair lists, and the search for
  // overlaps below would find nothing.
  broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs);
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity({0, 0, 0});
  // Bullet takes the distance between the centres of the end spheres, so both radii come off: 2 -
  // 2 * 0.5 = 1, which makes the whole capsule 2 high again.
  btCapsuleShape capsule(kRadius, kHeight - 2 * kRadius);
  // A Bullet box is given by half its size, here 0.15, 0.15 and 0.6.
  btBoxShape blade(btVector3(kWeaponSize.x, kWeaponSize.y, kWeaponSize.z) * 0.5f);

  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btPairCachingGhostObject>> ghosts;
  std::vector<std::vector<const btCollisionObject*>> touching(n), now;
  btVector3 inertia(0, 0, 0);
  capsule.calculateLocalInertia(1, inertia);
  for (int i = 0; i < n; ++i) {
    btTransform t;
    t.setIdentity();
    t.setOrigin({steer.pos[i].x, kHeight / 2, steer.pos[i].z});
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &capsule, inertia);
    info.m_startWorldTransform = t;
    auto body = std::make_unique<btRigidBody>(info);
    // Contacts cannot turn the body, so it stays upright; steerAll writes its heading directly.
    body->setAngularFactor(0);
    body->setLinearFactor({1, 0, 1});  // stays on the ground
    // Keeps Bullet from putting slow bodies to sleep, which would take them out of the measured
    // work.
    body->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(body.get());
    auto ghost = std::make_unique<btPairCachingGhostObject>();
    ghost->setCollisionShape(&blade);
    ghost->setCollisionFlags(ghost->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    ghost->setIgnoreCollisionCheck(body.get(), true);  // a weapon never meets its own unit
    // The mask leaves out the weapons' own group, so they meet bodies but not each other, as the
    // ignored layer does in BM_Ours.
    world.addCollisionObject(ghost.get(), btBroadphaseProxy::SensorTrigger,
                             btBroadphaseProxy::AllFilter & ~btBroadphaseProxy::SensorTrigger);
    bodies.push_back(std::move(body));
    ghosts.push_back(std::move(ghost));
  }
  btManifoldArray manifolds;
  std::vector<const btCollisionObject*> current;
  long enters = 0;
  auto steerAll = [&] {
    for (int i = 0; i < n; ++i) {
      const btVector3 o = bodies[i]->getWorldTransform().getOrigin();
      Vec3 to;
      float yaw;
      steer.Next(i, {o.x(), 0, o.z()}, to, yaw);
      // Bullet bodies are driven by velocity, so the wanted move is divided by the step time: 0.1
      // over 0.02 s is 5.
      bodies[i]->setLinearVelocity(btVector3(to.x - o.x(), 0, to.z - o.z()) / kStep);
      btTransform t = bodies[i]->getWorldTransform();
      t.setRotation(btQuaternion(btVector3(0, 1, 0), yaw));
      bodies[i]->setWorldTransform(t);
    }
  };
  // The physics side of a step: place the weapons on their units, step, then find new overlaps.
  auto physicsStep = [&] {
    // A Bullet body's origin is the centre of its capsule, not its feet, so half the height comes
    // off the offset: 1 - 1 = 0.
    const btVector3 offset(kWeaponOffset.x, kWeaponOffset.y - kHeight / 2, kWeaponOffset.z);
    for (int i = 0; i < n; ++i) {
      const btTransform& bt = bodies[i]->getWorldTransform();
      btTransform g(bt.getRotation(), bt * offset);
      ghosts[i]->setWorldTransform(g);
    }
    // With no substeps allowed, Bullet makes exactly one step of the given length and carries no
    // time over.
    world.stepSimulation(kStep, 0);
    for (int i = 0; i < n; ++i) {
      current.clear();
      btBroadphasePairArray& pairs = ghosts[i]->getOverlappingPairCache()->getOverlappingPairArray();
      for (int p = 0; p < pairs.size(); ++p) {
        manifolds.clear();
        // The ghost's own pairs only say that bounding boxes overlap. The contacts belong to the
        // world's pair for the same two proxies, so that one is looked up, and without an
        // algorithm it has no contacts to read.
        btBroadphasePair* pair = world.getPairCache()->findPair(pairs[p].m_pProxy0, pairs[p].m_pProxy1);
        if (!pair || !pair->m_algorithm) continue;
        pair->m_algorithm->getAllContactManifolds(manifolds);
        for (int m = 0; m < manifolds.size(); ++m) {
          const btPersistentManifold* man = manifolds[m];
          const btCollisionObject* other =
              man->getBody0() == ghosts[i].get() ? man->getBody1() : man->getBody0();
          // A manifold may also hold points that are near but still apart. One point at distance 0
          // or less is enough to count the body as touched.
          for (int c = 0; c < man->getNumContacts(); ++c)
            if (man->getContactPoint(c).getDistance() <= 0) {
              current.push_back(other);
              break;
            }
        }
      }
      // Sorting brings repeats together for unique, so a body with several manifolds counts once,
      // and it gives the next step the order that binary_search needs.
      std::sort(current.begin(), current.end());
      current.erase(std::unique(current.begin(), current.end()), current.end());
      // An enter is a body that is touched now but was not in the last step: after A and B,
      // touching B and C adds one, for C.
      for (const btCollisionObject* o : current)
        if (!std::binary_search(touching[i].begin(), touching[i].end(), o)) ++enters;
      // Keeps this step's list for the next one and takes the old storage back for reuse; it is
      // cleared at the top of the loop.
      touching[i].swap(current);
    }
  };
  for (int k = 0; k < 3; ++k) {
    steerAll();
    physicsStep();
  }
  double total = 0;
  for (auto _ : state) {
    steerAll();
    const double t0 = CpuSeconds();
    physicsStep();
    const double s = CpuSeconds() - t0;
    state.SetIterationTime(s);
    total += s;
  }
  benchmark::DoNotOptimize(enters);
  g_results[n].bullet = total * 1000.0 / static_cast<double>(state.iterations());
  // The bodies and ghosts are declared after the world and so are destroyed before it. Taking them
  // out first keeps the world from holding pointers to objects that are gone.
  for (auto& b : bodies) world.removeRigidBody(b.get());
  for (auto& g : ghosts) world.removeCollisionObject(g.get());
}
#endif

// One registration per size: each size gets its own number of steps.
void Register(const char* name, void (*fn)(benchmark::State&)) {
  // The fixed number of iterations stops the library from choosing its own, and manual time makes
  // it report what SetIterationTime was given.
  for (int n : {200, 2000, 20000, 100000})
    benchmark::RegisterBenchmark(name, fn)
        ->Arg(n)
        ->Iterations(StepsFor(n))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  engine::RestartWithHugePages(argv);  // both sides run in the one process, so both have them
  Register("BM_Ours", BM_Ours);
#ifdef BRANNOCH_HAVE_BULLET
  Register("BM_Bullet", BM_Bullet);
#endif
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [n, r] : g_results) {
    // Skips a size that has no figure of ours, for example when a filter left it out. The ratio is
    // Bullet's time over ours: 12 ms against 3 ms prints 4.0.
    if (r.ours <= 0) continue;
    if (r.bullet > 0) {
      std::printf("collision N=%d ours_ms_per_step=%.3f bullet_ms_per_step=%.3f ratio=%.1f\n", n, r.ours,
                  r.bullet, r.bullet / r.ours);
    } else {
      std::printf("collision N=%d ours_ms_per_step=%.3f\n", n, r.ours);
    }
  }
  return 0;
}
