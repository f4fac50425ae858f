#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/WorldSystem.h"
#include "engine/physics/GroundGrid.h"
#include "engine/physics/PairTable.h"
#include "engine/physics/RadixSort.h"
#include "engine/physics/Ray.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/WorldShape.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;
class World;

inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

// The world's collision layer, built for armies of upright bodies on flat ground. Get it with
// world.GetSystem<PhysicsWorld>(); colliders and bodies register themselves while switched on.
//
// One physics step: body requests are applied; every collider is brought up to date with its
// object (so moving a transform directly is seen here too); pairs are found on a ground grid;
// non-kinematic bodies are pushed out of solid colliders sideways; then the notices of pairs that
// began to overlap go out, ordered by the colliders' creation: trigger enter when either collider
// is a trigger, collision enter when both are solid and one belongs to a non-kinematic body. Each
// notice goes to the components of both colliders' objects.
//
// A root body with a request is worked on from the request rather than its transforms, and its
// transform is written once, after its push, before any notice: what anyone can read is the same
// as if the request had been written first.
class PhysicsWorld final : public WorldSystem {
 public:
  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  int order() const override { return -100; }
  void PhysicsStep(float fixedDeltaTime) override;

  // --- layers (0..31); every pair of layers interacts unless told otherwise ---
  void IgnoreLayerCollision(int a, int b, bool ignore = true);
  bool GetIgnoreLayerCollision(int a, int b) const;

  // --- queries ---
  // They see colliders where the last step left them; colliders switched on since are seen where
  // they are now. Results are borrows, valid until colliders change.
  //
  // Colliders on the mask's layers reaching within `radius` of `center` (touching counts), in
  // creation order. Returns how many were appended to `out` (which is cleared first).
  size_t OverlapSphere(const Vec3& center, float radius, std::vector<Collider*>& out,
                       uint32_t layerMask = kAllLayers, bool includeTriggers = true);
  // Nearest collider the ray enters within maxDistance. Colliders the ray starts inside are not hit.
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = INFINITY, uint32_t layerMask = kAllLayers,
               bool includeTriggers = true);
  // Every collider the ray enters, nearest first. Returns how many (`out` is cleared first).
  size_t RaycastAll(const Ray& ray, std::vector<RaycastHit>& out, float maxDistance = INFINITY,
                    uint32_t layerMask = kAllLayers, bool includeTriggers = true);

  // --- tuning and figures ---
  // Ground grid cell edge; 0 (the default) picks one from the colliders' sizes at each step.
  void SetCellSize(float size) { fixedCell_ = size > 0 ? size : 0; }
  float cellSize() const { return grid_.cellSize(); }
  size_t colliderCount() const { return liveProxies_; }
  size_t bodyCount() const { return liveBodies_; }
  // Pairs found overlapping in the last step.
  size_t overlappingPairs() const { return prevCount_; }
  // Wall-clock seconds each stage of the last step took, for profiling; kept only while timing is
  // on, so that ordinary steps read no clock.
  struct StageTimes {
    double moves = 0, sync = 0, grid = 0, pairs = 0, match = 0, writeBack = 0, notices = 0;
  };
  void SetStageTiming(bool on) {
    timing_ = on;
    times_ = {};
  }
  const StageTimes& stageTimes() const { return times_; }

 private:
  friend class Collider;
  friend class Rigidbody;
  using WorldShape = physics_detail::WorldShape;
  using Contact = physics_detail::Contact;

  enum : uint8_t { kTrigger = 1, kDynamic = 2 };

  // What the step touches of every collider, kept together; read by slot in the order pairs are
  // found, two cache lines at most.
  struct Proxy {
    physics_detail::GridItem item;
  };
  // What the sync reads of every collider, in slot order: one cache line, as the sync streams
  // through them by the thousand.
  struct alignas(64) ProxyCold {
    physics_detail::ShapeDef def;  // copied whenever the collider changes
    // The transforms from this one up to its body's (not included), kept in chainPool_ while
    // nothing changes parent: walking them anew is one wait on memory after another.
    uint32_t chainGen = 0;
    const Transform* chainTop = nullptr;
    uint32_t chainAt = 0;
    // The placement the shape was last worked out from along the kept chain is in chainSeen_ from
    // here: the body's first, then the chain's local values from the top down. Good only while
    // `seenGood` is set (nothing else has placed the shape since).
    uint32_t seenAt = 0;
    uint16_t chainDepth = 0;  // a chain is followed only a few levels deep
    bool seenGood = false;
  };
  static_assert(sizeof(ProxyCold) == 64);
  // A collider's transform as the sync last read it; apart, as placing along a kept chain never
  // looks at it.
  struct ProxyWatch {
    Transform* transform;
    Transform* parent;  // when it changes, the body is looked up again
    uint32_t transformVersion;
  };
  // A placement as its bits: what a shape was worked out from, to tell when it would come out the
  // same again. For the body's, the first of a kept chain's, also the newest local stamp of the
  // chain's levels when they were kept.
  struct Placement {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
    uint64_t stamp = 0;
  };
  // Who a collider is, apart from what the sync streams through: read for notices and queries.
  struct ProxyIds {
    Collider* collider;
    GameObject* object;
    uint64_t order;  // the collider's creation order
  };
  // One cache line a body, aligned for the same reason: looked up by slot in the order pairs are
  // found, and walked by every moved body twice a step.
  struct alignas(64) Body {
    Rigidbody* rb = nullptr;
    Transform* transform = nullptr;
    // The request; once the body is held, the placement it is held at (rotation normalised as the
    // transform would store it) and its scale.
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1, 1, 1};
    // The step count of parent changes (hierarchyEpoch_) at which the body was last seen to be a
    // root, 0 for never: while it is still the count, the body is a root without asking its
    // transform, a line of memory less for each moved body.
    uint32_t rootAt = 0;
    bool kinematic = false;
    bool moveRequested = false;
    // A root body moved by a request is held in here for the step and its transform written once,
    // after the push: the step works from the request instead of the transforms.
    bool held = false;
    uint8_t requested = 0;  // kPosition | kRotation
    static constexpr uint8_t kPosition = 1, kRotation = 2;
    // Writes the request of a body that is not held to the transform and forgets it.
    void WriteRequest();
  };
  static_assert(sizeof(Body) == 64);
  // What the pair loop reads and adds to of a body, apart from the rest: a few bytes a body
  // instead of a cache line met at random.
  struct Push {
    float invMass = 1;
    float x = 0, z = 0;
    uint32_t pushed = 0;
  };
  enum class PairKind : uint8_t { Trigger, Collision };
  // A pair that began, with what its notices need of both colliders, copied while the match has
  // their lines at hand: the delivery then reads nothing of them but their liveness.
  struct Enter {
    Collider *colliderA, *colliderB;
    GameObject *objectA, *objectB;
    uint32_t slotA, slotB, uidA, uidB;
    PairKind kind;
    Contact contact;  // normal from A toward B
  };
  // The place of an enter in the notice order: by the colliders' creation, earlier one first.
  struct EnterOrder {
    uint64_t orderA, orderB;  // orderA < orderB
    uint32_t at;              // in enters_
  };

  // Registration (from the components).
  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void ColliderChanged(Collider& c);
  void AddBody(Rigidbody& rb);
  void RemoveBody(Rigidbody& rb);
  void BodyChanged(Rigidbody& rb);
  void RequestMove(Rigidbody& rb, const Vec3* position, const Quat* rotation);
  // The same for a position alone, as every moving troop asks for it every step: inline, without
  // the call and the tests for which half was given.
  void RequestPosition(uint32_t slot, const Vec3& position) {
    Body& b = bodies_[slot];
    b.position = position;
    b.requested |= Body::kPosition;
    if (!b.moveRequested) {
      b.moveRequested = true;
      AddMoved(slot);
    }
  }
  // The growth is a cold call: inlined, every request would save and restore registers for it.
  void AddMoved(uint32_t slot) {
    if (movedCount_ < moved_.size()) [[likely]]
      moved_[movedCount_++] = slot;
    else
      AddMovedGrowing(slot);
  }
  [[gnu::noinline, gnu::cold]] void AddMovedGrowing(uint32_t slot);
  // Points the colliders under `root` (down to the next body) at `body`.
  void Reattach(GameObject& root, int32_t body, bool includeRoot);
  int32_t FindBody(const GameObject& from) const;

  // Step stages.
  void ApplyMoves();
  void SyncProxies();
  void BuildGrid();
  void FindPairs();
  void MatchPairs();
  // Pairs of colliders outside the grid: tested on layers, bodies, flags and bounds first.
  void TestPair(const physics_detail::GridItem& a, const physics_detail::GridItem& b);
  // The exact test, and what follows from it, for a pair that passed those. The pair goes to
  // add(touching, key, slot, slot), asked for every pair tested: the pair loop keeps it without a
  // branch on the answer.
  template <class Add>
  void MeetPair(const physics_detail::GridItem& a, const physics_detail::GridItem& b, Add&& add);
  void WriteBack();
  void Deliver();

  void ReadLayer(uint32_t slot);
  // Returns the ground width of the collider's bounds.
  float Sync(uint32_t slot, bool force);
  // A collider the sync has been through, its placement from its body down perhaps still to be
  // worked out: that is left to the end of a batch of colliders, so that the long chains of
  // arithmetic of several overlap instead of each waiting behind the next one's bookkeeping.
  struct Pending {
    physics_detail::Lanes position, rotation, scale;  // the body's, when `place`
    uint32_t slot;
    bool place;
    float width;  // the ground width of its bounds, when not `place`
  };
  // Places a collider of a held body from the body's held placement; false when its transform
  // chain is not one it can follow (the caller then writes the body out and reads transforms).
  bool SyncFromHeld(uint32_t slot, Pending& later);
  // The same as a call, for a small battle's sweep: its bodies are seldom held roots, and a second
  // copy of the placing inline would crowd the loop that is run.
  [[gnu::noinline]] bool SyncFromHeldApart(uint32_t slot, Pending& later);
  // Places a collider of a body that is not held from the body's transform down.
  void SyncBelowBody(uint32_t slot, Pending& later);
  bool PlaceFromBody(uint32_t slot, const Transform* bodyTransform, const Vec3& bodyPosition,
                     const Quat& bodyRotation, const Vec3& bodyScale, Pending& later);
  // Works out a placement PlaceFromBody left to be done; returns the bounds' ground width.
  float FinishPlace(const Pending& later, const ProxyCold& k, const Transform* const* chainPool,
                    physics_detail::WorldShape& shape, physics_detail::GridBox& box);
  // The same for two pendings at once, side by side, their widths left in them.
  void FinishTwo(Pending& a, Pending& b, const ProxyCold* cold, const Transform* const* chainPool,
                 Proxy* proxies, physics_detail::GridBox* boxes);
  // Walks and keeps the chain of transforms from a collider up to its body; false when it is not
  // one PlaceFromBody can follow.
  bool KeepChain(uint32_t slot);
  // Whether the chain's local values are still those its kept placement was worked out from
  // (`seen`, the body's first); keeps them anew when they are not.
  bool ChainHolds(ProxyCold& k, const Transform* const* chain, int depth, Placement* seen);
  // The rest of it, for a chain some level of which was written since it was kept (`newest`, the
  // newest stamp of its levels) or one not kept yet: a call, as most chains are neither.
  [[gnu::noinline]] bool ChainLooked(ProxyCold& k, const Transform* const* chain, int depth, Placement* seen,
                                     uint64_t newest);
  // Writes a held body's requested placement to its transform now.
  void Release(uint32_t body);
  // A held body above this non-root body is written out first, so the body's transforms read true.
  void ReleaseAbove(const Transform& bodyTransform);
  static int WidthBin(float w);
  float PickCellSize() const;
  void RefreshFlags(uint32_t slot);
  bool Alive(uint32_t slot, uint32_t uid) const { return proxies_[slot].item.uid == uid; }
  template <class F>
  void ForEachCandidate(float minx, float minz, float maxx, float maxz, F&& f);

  World& world_;
  uint32_t layerRows_[32];
  bool layerRowsChanged_ = false;
  uint32_t seenLayerChanges_ = 0;
  // A step after objects changed parent holds no body and looks up the body of every collider
  // that moved, so that a collider's body is always the nearest one above it.
  uint32_t seenHierarchyChanges_ = 0;
  bool rehome_ = false;
  // Some body turned kinematic or back since the last sync: its colliders' flags are stale.
  bool reflag_ = false;
  // Steps that began after some object changed parent, from 1: a body seen to be a root at this
  // count is one still.
  uint32_t hierarchyEpoch_ = 1;
  float fixedCell_ = 0;
  // Ground widths of the colliders at the last sync, binned, for the grid's cell size.
  static constexpr int kWidthBins = 8 * 18 + 2;
  uint32_t widthCount_[kWidthBins] = {};
  float widthMax_[kWidthBins] = {};
  float minx_ = 0, minz_ = 0, maxx_ = -1, maxz_ = -1;  // ground extent of the grid

  std::vector<Proxy> proxies_;
  std::vector<physics_detail::GridBox> boxes_;  // by slot, written by the sync
  std::vector<ProxyCold> cold_;
  std::vector<ProxyWatch> watch_;
  std::vector<ProxyIds> ids_;
  std::vector<uint32_t> freeProxies_;
  std::vector<uint32_t> fresh_;     // switched on since the grid was built
  std::vector<uint32_t> oversize_;  // too wide for the grid
  std::vector<const Transform*> chainPool_;
  std::vector<Placement> chainSeen_;  // kept chains' inputs, one more than the chain's depth each
  // Keeping them pays while they stay in the near caches; in a battle of thousands every step
  // would stream them through memory and back, for weapons that mostly swing.
  static constexpr size_t kMaxSeen = (512 << 10) / sizeof(Placement);
  bool keepSeen_ = true;
  // Colliders the sync read from their own transforms rather than along a kept chain, counted by
  // Sync; from one sync to the next, the last one's count (before the first, all of them as far as
  // anyone knows).
  size_t readBack_ = SIZE_MAX;
  size_t chainLive_ = 0;  // entries of chainPool_ still in use
  uint32_t chainGen_ = 1;
  std::vector<uint32_t> stamps_;
  uint32_t stamp_ = 0;
  uint32_t nextUid_ = 1;
  size_t liveProxies_ = 0;

  std::vector<Body> bodies_;
  std::vector<Push> pushes_;  // by body slot
  std::vector<uint32_t> freeBodies_;
  std::vector<uint32_t> moved_;  // the first movedCount_ of it, sized ahead
  size_t movedCount_ = 0;
  std::vector<uint32_t> held_;
  std::vector<uint32_t> pushedBodies_;
  size_t liveBodies_ = 0;

  physics_detail::GroundGrid grid_;
  // A pair of colliders found touching this step; key: their uids, lower first.
  struct Found {
    // Left unset: the pair loop makes room for every candidate and keeps those that touch.
    Found() {}
    Found(uint64_t k, uint32_t i, uint32_t j) : key(k), slotI(i), slotJ(j) {}
    uint64_t key;
    uint32_t slotI, slotJ;
  };
  std::vector<Found> found_;
  // Slots of pairs whose boxes meet, in the order the grid finds them.
  std::vector<physics_detail::SlotPair> candidates_;
  // Pair keys touching at the last step, brought up to date by each.
  physics_detail::PairTable pairs_;
  std::vector<uint32_t> began_;  // pairs that began, by place in found_
  size_t prevCount_ = 0;
  std::vector<Enter> enters_, delivering_;
  std::vector<EnterOrder> enterOrder_, deliveringOrder_;
  std::vector<physics_detail::KeyIndex> orderKeys_, orderSpare_;  // sorting many enters
  std::vector<RaycastHit> rayHits_;
  bool stepping_ = false;
  bool timing_ = false;
  StageTimes times_;
};

}  // namespace engine
