#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {
uint64_t PairKey(uint32_t u, uint32_t v) {
  // The lesser uid high, chosen with a mask: which of a pair's colliders came first is a coin toss
  // to the pair loop, and compilers make a branch of std::min here.
  const uint32_t flip = (u ^ v) & (0u - static_cast<uint32_t>(u < v));
  const uint32_t lo = v ^ flip, hi = u ^ flip;
  return (uint64_t{lo} << 32) | hi;
}
// A contact this close to flat is someone standing on something: nothing to push sideways.
constexpr float kMinSideways = 0.2f;

// Starts loading the lines of a transform that reading or writing its placement touches: from
// its local values to its cached world placement, not the object header in front of them.
void PrefetchPlacement(const Transform* t) {
  const char* at = reinterpret_cast<const char*>(&t->localPosition());
  __builtin_prefetch(at);
  __builtin_prefetch(at + 64);
  __builtin_prefetch(at + 120);
}

// Lists that follow the size of the battle keep room beyond their largest size so far, and at
// least `least`: a step that finds a few more pairs than any before must not go to the heap.
template <class T>
void KeepRoom(std::vector<T>& v, size_t used, size_t least = 0) {
  if (v.capacity() < std::max(used + used / 4 + 16, least))
    v.reserve(std::max(used + used / 2 + 64, least + least / 4));
}
}  // namespace

PhysicsWorld::PhysicsWorld(World& world) : world_(world) {
  std::fill(std::begin(layerRows_), std::end(layerRows_), kAllLayers);
}

PhysicsWorld::~PhysicsWorld() {
  for (size_t i = 0; i < proxies_.size(); ++i)
    if (proxies_[i].item.uid) ids_[i].collider->physics_ = nullptr;
  for (Body& b : bodies_)
    if (b.rb) b.rb->physics_ = nullptr;
}

// ---------------------------------------------------------------- layers

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    world_.log().Error("IgnoreLayerCollision: layers are 0..31, got " + std::to_string(a) + " and " +
                       std::to_string(b));
    return;
  }
  layerRowsChanged_ = true;
  if (ignore) {
    layerRows_[a] &= ~(1u << b);
    layerRows_[b] &= ~(1u << a);
  } else {
    layerRows_[a] |= 1u << b;
    layerRows_[b] |= 1u << a;
  }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return (layerRows_[a] & (1u << b)) == 0;
}

// ---------------------------------------------------------------- registration

void PhysicsWorld::AddCollider(Collider& c) {
  if (c.physics_) return;
  uint32_t slot;
  if (!freeProxies_.empty()) {
    slot = freeProxies_.back();
    freeProxies_.pop_back();
  } else {
    slot = static_cast<uint32_t>(proxies_.size());
    proxies_.push_back({});
    boxes_.push_back({});
    cold_.push_back({});
    watch_.push_back({});
    ids_.push_back({});
    stamps_.push_back(0);
    KeepRoom(oversize_, proxies_.size());
  }
  if (nextUid_ == 0) nextUid_ = 1;
  GameObject& go = c.gameObject();
  cold_[slot] = {c.shapeDef()};
  watch_[slot] = {&go.transform(), go.transform().parent(), 0};
  ids_[slot] = {&c, &go, c.creationOrder()};
  Proxy& p = proxies_[slot];
  p = {};
  p.item.uid = nextUid_++;
  p.item.body = FindBody(go);
  p.item.slot = slot;
  c.physics_ = this;
  c.slot_ = slot;
  Sync(slot, true);
  RefreshFlags(slot);
  fresh_.push_back(slot);
  ++liveProxies_;
}

void PhysicsWorld::RemoveCollider(Collider& c) {
  if (c.physics_ != this) return;
  proxies_[c.slot_].item.uid = 0;
  boxes_[c.slot_].live = 0;
  ids_[c.slot_].collider = nullptr;
  ProxyCold& k = cold_[c.slot_];
  if (k.chainGen == chainGen_ && k.chainTop) chainLive_ -= k.chainDepth;
  k.chainTop = nullptr;
  freeProxies_.push_back(c.slot_);
  c.physics_ = nullptr;
  --liveProxies_;
}

void PhysicsWorld::ColliderChanged(Collider& c) {
  Sync(c.slot_, true);
  RefreshFlags(c.slot_);
}

void PhysicsWorld::AddBody(Rigidbody& rb) {
  if (rb.physics_) return;
  uint32_t slot;
  if (!freeBodies_.empty()) {
    slot = freeBodies_.back();
    freeBodies_.pop_back();
  } else {
    slot = static_cast<uint32_t>(bodies_.size());
    bodies_.emplace_back();
    pushes_.emplace_back();
    // Each body is in these at most once a step.
    if (moved_.size() < bodies_.size()) moved_.resize(bodies_.size() + bodies_.size() / 2 + 64);
    KeepRoom(held_, bodies_.size());
    KeepRoom(pushedBodies_, bodies_.size());
  }
  Body& b = bodies_[slot];
  b = {};
  pushes_[slot] = {};
  b.rb = &rb;
  b.transform = &rb.transform();
  rb.physics_ = this;
  rb.slot_ = slot;
  ++liveBodies_;
  BodyChanged(rb);
  Reattach(rb.gameObject(), static_cast<int32_t>(slot), true);
}

void PhysicsWorld::RemoveBody(Rigidbody& rb) {
  if (rb.physics_ != this) return;
  Body& b = bodies_[rb.slot_];
  b.rb = nullptr;
  b.moveRequested = false;
  freeBodies_.push_back(rb.slot_);
  rb.physics_ = nullptr;
  --liveBodies_;
  // Its colliders now belong to the next body up, if any.
  const Transform* parent = rb.transform().parent();
  Reattach(rb.gameObject(), parent ? FindBody(parent->gameObject()) : -1, true);
}

void PhysicsWorld::BodyChanged(Rigidbody& rb) {
  Body& b = bodies_[rb.slot_];
  if (b.kinematic != rb.kinematic_) reflag_ = true;  // its colliders' flags, at the next sync
  b.kinematic = rb.kinematic_;
  pushes_[rb.slot_].invMass = 1.0f / rb.mass_;
}

void PhysicsWorld::RequestMove(Rigidbody& rb, const Vec3* position, const Quat* rotation) {
  Body& b = bodies_[rb.slot_];
  if (position) {
    b.position = *position;
    b.requested |= Body::kPosition;
  }
  if (rotation) {
    b.rotation = *rotation;
    b.requested |= Body::kRotation;
  }
  if (!b.moveRequested) {
    b.moveRequested = true;
    AddMoved(rb.slot_);
  }
}

void PhysicsWorld::AddMovedGrowing(uint32_t slot) {
  moved_.resize(moved_.size() + moved_.size() / 2 + 64);
  moved_[movedCount_++] = slot;
}

void PhysicsWorld::Reattach(GameObject& go, int32_t body, bool isRoot) {
  if (!isRoot)
    if (Rigidbody* rb = go.GetComponent<Rigidbody>(); rb && rb->physics_ == this) return;  // its own body
  for (const auto& comp : go.components())
    if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->physics_ == this) {
      proxies_[c->slot_].item.body = body;
      RefreshFlags(c->slot_);
    }
  for (Transform* child : go.transform().children()) Reattach(child->gameObject(), body, false);
}

int32_t PhysicsWorld::FindBody(const GameObject& from) const {
  for (const Transform* t = &from.transform(); t; t = t->parent())
    if (Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>(); rb && rb->physics_ == this)
      return static_cast<int32_t>(rb->slot_);
  return -1;
}

void PhysicsWorld::RefreshFlags(uint32_t slot) {
  Proxy& p = proxies_[slot];
  uint8_t f = 0;
  if (ids_[slot].collider->isTrigger_) f |= kTrigger;
  if (p.item.body >= 0 && !bodies_[p.item.body].kinematic) f |= kDynamic;
  p.item.flags = f;
  // The grid's copy too, now: the sync rewrites it only after a body turned kinematic or back.
  physics_detail::GridBox& box = boxes_[slot];
  box.body = p.item.body;
  box.flags = f;
  box.live = 1;
}

void PhysicsWorld::ReadLayer(uint32_t slot) {
  const int layer = ids_[slot].object->layer();
  proxies_[slot].item.layerBit = 1u << layer;
  proxies_[slot].item.collideMask = layerRows_[layer];
  boxes_[slot].layer = static_cast<uint8_t>(layer);
}

namespace {
using physics_detail::Lanes;

// The grid's copy of a collider's bounds. Returns its ground width (the wider of x and z), worked
// out from the lanes: reading the box back would wait on the stores just made.
float WriteBounds(physics_detail::GridBox& box, Lanes min, Lanes max) {
  static_assert(
      offsetof(physics_detail::GridBox, maxx) == 4 && offsetof(physics_detail::GridBox, minz) == 8 &&
      offsetof(physics_detail::GridBox, maxz) == 12 && offsetof(physics_detail::GridBox, miny) == 16 &&
      offsetof(physics_detail::GridBox, maxy) == 20);
  const Lanes xy = Lanes::Low(min, max), z = Lanes::High(min, max);  // (min.x, max.x, min.y, max.y)...
  Lanes::Shuffle2<0, 1, 0, 1>(xy, z).Store4(&box.minx);
  Lanes::Shuffle<2, 3, 2, 3>(xy).Store2(&box.miny);
  const Lanes size = max - min;
  return std::max(size.Get<0>(), size.Get<2>());
}
float Width(const physics_detail::GridBox& box) {
  return std::max(box.maxx - box.minx, box.maxz - box.minz);
}

// A transform's local position, rotation and scale lie in a row, ten floats, as a kept placement
// holds them: compared with the kept copy and stored over it as they lie, bit for bit, instead of
// taken apart into lanes of their own.
static_assert(sizeof(Vec3) == 12 && sizeof(Quat) == 16 && alignof(Vec3) == 4 && alignof(Quat) == 4);
// Compared first and stored over the kept copy only when some level differs: most chains come
// out the same, and then the stores would write back what is there.
void CompareLocalBits(const Transform& t, const float* kept, Lanes& diff) {
  const float* from = &t.localPosition().x;
  assert(reinterpret_cast<const char*>(&t.localScale()) == reinterpret_cast<const char*>(from) + 28);
  diff = BitOr(diff, BitOr(BitXor(Lanes::Load4(kept), Lanes::Load4(from)),
                           BitOr(BitXor(Lanes::Load4(kept + 4), Lanes::Load4(from + 4)),
                                 BitXor(Lanes::Load2(kept + 8), Lanes::Load2(from + 8)))));
}
void KeepLocalBits(const Transform& t, float* kept) {
  const float* from = &t.localPosition().x;
  Lanes::Load4(from).Store4(kept);
  Lanes::Load4(from + 4).Store4(kept + 4);
  Lanes::Load2(from + 8).Store2(kept + 8);
}
}  // namespace

float PhysicsWorld::Sync(uint32_t slot, bool force) {
  ProxyCold& k = cold_[slot];
  ProxyWatch& w = watch_[slot];
  Proxy& p = proxies_[slot];
  if (force) ReadLayer(slot);
  const uint32_t version = w.transform->version();
  if (!force) ++readBack_;
  if (!force && version == w.transformVersion) return Width(boxes_[slot]);
  w.transformVersion = version;
  if (Transform* parent = w.transform->parent(); parent != w.parent || (rehome_ && parent)) {
    w.parent = parent;  // re-parented, or something above it was: it may belong to another body now
    p.item.body = FindBody(*ids_[slot].object);
    RefreshFlags(slot);
  }
  if (force) k.def = ids_[slot].collider->shapeDef();
  k.seenGood = false;
  // version() brought the world placement up to date, and nothing has been written since.
  const Transform& t = *w.transform;
  const Lanes position = Lanes::Load3(t.positionAsRead()), rotation = Lanes::LoadQuat(t.rotationAsRead());
  Lanes min, max;
  k.def.Place(position, rotation, Lanes::Load3(t.lossyScaleAsRead()), p.item.shape, min, max);
  return WriteBounds(boxes_[slot], min, max);
}

[[gnu::always_inline]] inline bool PhysicsWorld::SyncFromHeld(uint32_t slot, Pending& later) {
  const Body& body = bodies_[proxies_[slot].item.body];
  return PlaceFromBody(slot, body.transform, body.position, body.rotation, body.scale, later);
}

bool PhysicsWorld::SyncFromHeldApart(uint32_t slot, Pending& later) {
  return SyncFromHeld(slot, later);
}

[[gnu::always_inline]] inline void PhysicsWorld::SyncBelowBody(uint32_t slot, Pending& later) {
  const Body& body = bodies_[proxies_[slot].item.body];
  const Transform* t = watch_[slot].transform;
  // Asking a collider's own transform whether it moved walks its whole chain of bones up to the
  // root and brings every one up to date: that walk costs more than placing it from the body down,
  // which reads only the local values of the chain and gives the same placement.
  if (t == body.transform || rehome_) {
    later.place = false;
    later.width = Sync(slot, false);
    return;
  }
  // The position first, on its own: it brings the other two up to date (the order in which a
  // call's arguments are worked out is the compiler's).
  const Vec3& position = body.transform->position();
  if (!PlaceFromBody(slot, body.transform, position, body.transform->rotationAsRead(),
                     body.transform->lossyScaleAsRead(), later)) {
    later.place = false;
    later.width = Sync(slot, false);
  }
}

bool PhysicsWorld::KeepChain(uint32_t slot) {
  ProxyCold& k = cold_[slot];
  const Body& body = bodies_[proxies_[slot].item.body];
  constexpr int kMaxDepth = 16;
  const Transform* chain[kMaxDepth];
  uint32_t depth = 0;
  for (const Transform* x = watch_[slot].transform; x != body.transform; x = x->parent()) {
    if (!x || depth == kMaxDepth) return false;
    chain[depth++] = x;
  }
  if (k.chainGen == chainGen_ && k.chainTop) chainLive_ -= k.chainDepth;
  k.chainGen = chainGen_;
  k.chainTop = body.transform;
  k.chainAt = static_cast<uint32_t>(chainPool_.size());
  k.chainDepth = static_cast<uint16_t>(depth);
  chainPool_.insert(chainPool_.end(), chain, chain + depth);
  chainLive_ += depth;
  k.seenAt = static_cast<uint32_t>(chainSeen_.size());
  chainSeen_.resize(chainSeen_.size() + depth + 1);
  k.seenGood = false;
  return true;
}

[[gnu::always_inline]] inline bool PhysicsWorld::ChainHolds(ProxyCold& k, const Transform* const* chain,
                                                            int depth, Placement* seen) {
  static_assert(offsetof(Placement, rotation) == 12 && offsetof(Placement, scale) == 28);
  // Every stamp is the next tick of the world's one transform clock, so a level written since the
  // chain was kept has a stamp above the newest the chain had then, and one not written has not:
  // the newest of the stamps tells whether any level needs a look, without a kept stamp per level
  // to read (most chains of a battle are not written from one step to the next).
  uint64_t newest = 0;
  // Unrolled: the loop's own counting was as much as the two loads and the maximum of each level.
#pragma GCC unroll 4
  for (int d = 0; d < depth; ++d) newest = std::max(newest, chain[d]->localStamp());
  if (k.seenGood && newest == seen[0].stamp) return true;
  return ChainLooked(k, chain, depth, seen, newest);
}

bool PhysicsWorld::ChainLooked(ProxyCold& k, const Transform* const* chain, int depth, Placement* seen,
                               uint64_t newest) {
  const uint64_t kept = seen[0].stamp;
  if (k.seenGood) {
    // Those written since are compared: a pose written again as it was is no change.
    Lanes diff = Lanes::Zero();
    for (int d = depth - 1; d >= 0; --d)
      if (chain[d]->localStamp() > kept) CompareLocalBits(*chain[d], &seen[depth - d].position.x, diff);
    seen[0].stamp = newest;
    if (AllBitsZero(diff)) return true;
  }
  for (int d = depth - 1; d >= 0; --d) KeepLocalBits(*chain[d], &seen[depth - d].position.x);
  seen[0].stamp = newest;
  k.seenGood = true;
  return false;
}

[[gnu::always_inline]] inline bool PhysicsWorld::PlaceFromBody(uint32_t slot, const Transform* bodyTransform,
                                                               const Vec3& bodyPosition,
                                                               const Quat& bodyRotation,
                                                               const Vec3& bodyScale, Pending& later) {
  ProxyCold& k = cold_[slot];
  // Only called in a step where nothing changed parent, and the last such step brought every
  // collider's parent up to date: the collider's own transform need not be read.
  assert(!rehome_ && watch_[slot].transform->parent() == watch_[slot].parent);
  // From the collider up to its body, then down again placing each level as the transform does.
  if ((k.chainGen != chainGen_ || k.chainTop != bodyTransform) && !KeepChain(slot)) return false;
  const Transform* const* chain = chainPool_.data() + k.chainAt;
  const int depth = static_cast<int>(k.chainDepth);
  // Read once, before any store below: those could be to the body's placement as far as the
  // compiler knows.
  const Lanes position = Lanes::Load3(bodyPosition), rotation = Lanes::LoadQuat(bodyRotation),
              scale = Lanes::Load3(bodyScale);
  // Most weapons are carried by a body and bones that did not move since the last step: the same
  // bits in give the same shape out, so it is kept.
  if (!keepSeen_) {
    // Written only when it changes: a store would make the line dirty, and in a battle this large
    // every collider's line would then go back to memory every step.
    if (k.seenGood) k.seenGood = false;
  } else {
    Placement* seen = chainSeen_.data() + k.seenAt;
    // Bit for bit, so that a sign of zero or a NaN is a change like any other; the body's kept copy
    // is written over only when it differs, the chain's only when some level of it differs.
    Placement& at = seen[0];
    const Lanes diff =
        BitOr(BitXor(Lanes::Load3(at.position), position),
              BitOr(BitXor(Lanes::LoadQuat(at.rotation), rotation), BitXor(Lanes::Load3(at.scale), scale)));
    if (!AllBitsZero(diff)) {
      // A body on the move: its bones are kept from the step it stands still.
      position.Store3(at.position);
      rotation.StoreQuat(at.rotation);
      scale.Store3(at.scale);
      k.seenGood = false;
    } else {
      if (ChainHolds(k, chain, depth, seen)) {
        later.place = false;
        later.width = Width(boxes_[slot]);
        return true;
      }
    }
  }
  later.position = position;
  later.rotation = rotation;
  later.scale = scale;
  later.place = true;
  return true;
}

namespace {
// One level of a kept chain placed as the transform places it, four lanes at a time.
[[gnu::always_inline]] inline void PlaceLevel(const Transform& x, Lanes& pos, Lanes& rot, Lanes& scale) {
  pos = pos + physics_detail::Rotate(rot, scale * Lanes::Load3(x.localPosition()));
  rot = physics_detail::Compose(rot, Lanes::LoadQuat(x.localRotation()));
  scale = scale * Lanes::Load3(x.localScale());
}
}  // namespace

[[gnu::always_inline]] inline float PhysicsWorld::FinishPlace(const Pending& later, const ProxyCold& k,
                                                              const Transform* const* chainPool,
                                                              physics_detail::WorldShape& shape,
                                                              physics_detail::GridBox& box) {
  // The chain's transforms are read only now; nothing the sync does in between writes them (a
  // body written out is never part of another's chain: a chain ends at the nearest body).
  const Transform* const* chain = chainPool + k.chainAt;
  const int depth = static_cast<int>(k.chainDepth);
  Lanes pos = later.position, rot = later.rotation, scale = later.scale;
  for (int d = depth - 1; d >= 0; --d) PlaceLevel(*chain[d], pos, rot, scale);
  Lanes min, max;
  k.def.Place(pos, rot, scale, shape, min, max);
  return WriteBounds(box, min, max);
}

[[gnu::always_inline]] inline void PhysicsWorld::FinishTwo(Pending& a, Pending& b, const ProxyCold* cold,
                                                           const Transform* const* chainPool, Proxy* proxies,
                                                           physics_detail::GridBox* boxes) {
  const ProxyCold& ka = cold[a.slot];
  const ProxyCold& kb = cold[b.slot];
  const Transform* const* chainA = chainPool + ka.chainAt;
  const Transform* const* chainB = chainPool + kb.chainAt;
  int da = static_cast<int>(ka.chainDepth), db = static_cast<int>(kb.chainDepth);
  Lanes posA = a.position, rotA = a.rotation, scaleA = a.scale;
  Lanes posB = b.position, rotB = b.rotation, scaleB = b.scale;
  // The levels both have, side by side; then what is left of the longer chain.
  for (int both = std::min(da, db); both > 0; --both) {
    --da, --db;
    PlaceLevel(*chainA[da], posA, rotA, scaleA);
    PlaceLevel(*chainB[db], posB, rotB, scaleB);
  }
  while (da > 0) PlaceLevel(*chainA[--da], posA, rotA, scaleA);
  while (db > 0) PlaceLevel(*chainB[--db], posB, rotB, scaleB);
  Lanes minA, maxA, minB, maxB;
  ka.def.Place(posA, rotA, scaleA, proxies[a.slot].item.shape, minA, maxA);
  kb.def.Place(posB, rotB, scaleB, proxies[b.slot].item.shape, minB, maxB);
  a.width = WriteBounds(boxes[a.slot], minA, maxA);
  b.width = WriteBounds(boxes[b.slot], minB, maxB);
}

void PhysicsWorld::Body::WriteRequest() {
  if (requested == (kPosition | kRotation)) {
    transform->SetPositionAndRotation(position, rotation);
  } else if (requested == kPosition) {
    transform->SetPosition(position);
  } else if (requested == kRotation) {
    transform->SetRotation(rotation);
  }
  requested = 0;
}

void PhysicsWorld::Release(uint32_t slot) {
  Body& b = bodies_[slot];
  if (!b.held) return;
  b.held = false;
  // A held body is a root, its rotation normalised already: this is what writing the request
  // would store.
  b.transform->SetLocalPositionAndRotationNormalized(b.position, b.rotation);
}

void PhysicsWorld::ReleaseAbove(const Transform& bodyTransform) {
  for (const Transform* t = bodyTransform.parent(); t; t = t->parent())
    if (Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>(); rb && rb->physics_ == this)
      Release(rb->slot_);
}

// ---------------------------------------------------------------- the step

void PhysicsWorld::PhysicsStep(float) {
  using Clock = std::chrono::steady_clock;
  auto last = timing_ ? Clock::now() : Clock::time_point{};
  auto lap = [this, &last](double& into) {
    if (!timing_) return;
    const auto now = Clock::now();
    into = std::chrono::duration<double>(now - last).count();
    last = now;
  };
  stepping_ = true;
  ApplyMoves();
  lap(times_.moves);
  SyncProxies();
  rehome_ = false;
  lap(times_.sync);
  BuildGrid();
  lap(times_.grid);
  FindPairs();
  lap(times_.pairs);
  MatchPairs();
  lap(times_.match);
  WriteBack();
  lap(times_.writeBack);
  stepping_ = false;
  Deliver();
  lap(times_.notices);
}

void PhysicsWorld::ApplyMoves() {
  rehome_ = world_.hierarchyChanges() != seenHierarchyChanges_;
  seenHierarchyChanges_ = world_.hierarchyChanges();
  if (rehome_) ++hierarchyEpoch_;
  const size_t n = movedCount_;
  constexpr size_t kBodyAhead = 32, kTransformAhead = 16;
  // A few hundred bodies stay in the near caches from step to step: asking for them ahead would
  // only cost the asking.
  constexpr size_t kAskFrom = 1024;
  auto apply = [&](auto askAhead) {
    for (size_t k = 0; k < n; ++k) {
      // Bodies first, then their transforms: the one line a root's reads, all that a write under a
      // parent may. A body's entry must be in before its transform can be asked for, and each is a
      // wait on memory in a battle of many thousands: both far ahead.
      if (askAhead) {
        if (k + kBodyAhead < n) __builtin_prefetch(&bodies_[moved_[k + kBodyAhead]]);
        if (k + kTransformAhead < n) {
          const Body& ahead = bodies_[moved_[k + kTransformAhead]];
          if (ahead.rootAt == hierarchyEpoch_)
            __builtin_prefetch(&ahead.transform->localPosition());
          else
            ahead.transform->PrefetchWorldWrite();
        }
      }
      Body& b = bodies_[moved_[k]];
      if (!b.moveRequested) continue;  // removed since the request
      b.moveRequested = false;
      Transform& t = *b.transform;
      if (!rehome_ && b.rootAt != hierarchyEpoch_ && !t.parent()) b.rootAt = hierarchyEpoch_;
      if (!rehome_ && b.rootAt == hierarchyEpoch_) {
        // A root's world placement is its local one: exactly what the transform would hold.
        b.held = true;
        if (!(b.requested & Body::kPosition)) b.position = t.localPosition();
        b.rotation = b.requested & Body::kRotation ? glm::normalize(b.rotation) : t.localRotation();
        b.scale = t.localScale();
        b.requested = 0;
        held_.push_back(moved_[k]);
        continue;
      }
      // A request is in the world as it stands after the requests before it: a body held above
      // this one is written out first.
      if (!held_.empty()) ReleaseAbove(t);
      b.WriteRequest();
    }
  };
  if (n < kAskFrom)
    apply(std::false_type{});
  else
    apply(std::true_type{});
  movedCount_ = 0;
}

void PhysicsWorld::SyncProxies() {
  // Objects and transforms are all over the heap: ask for them well ahead.
  constexpr size_t kAhead = 12, kChainAhead = 6;
  auto lines = [](const void* at, int count) {
    for (int l = 0; l < count; ++l) __builtin_prefetch(static_cast<const char*>(at) + 64 * l);
  };
  const size_t n = proxies_.size();
  // A few hundred colliders stay in the near caches from step to step: asking for them ahead
  // would only cost the asking.
  constexpr size_t kAskFrom = 1024;
  // Layers are kept, and read again only when some object's layer or the matrix changed.
  const bool relayer = layerRowsChanged_ || world_.layerChanges() != seenLayerChanges_;
  layerRowsChanged_ = false;
  seenLayerChanges_ = world_.layerChanges();
  uint32_t widthCount[kWidthBins] = {};
  float widthMax[kWidthBins] = {};
  // What the grid takes of each collider besides its bounds is written when it changes, but for
  // the flags of a body that turned kinematic or back: those are put right here.
  if (reflag_) {
    reflag_ = false;
    for (size_t i = 0; i < n; ++i) {
      Proxy& p = proxies_[i];
      if (!p.item.uid) continue;
      const int32_t body = p.item.body;
      const uint32_t flags =
          body >= 0 && !bodies_[body].kinematic ? p.item.flags | kDynamic : p.item.flags & ~kDynamic;
      p.item.flags = flags;
      boxes_[i].flags = static_cast<uint8_t>(flags);
    }
  }
  // Kept chains hold while nothing changes parent; start afresh too when most of the pool is
  // chains given up.
  const bool afresh = rehome_ || chainPool_.size() > 2 * chainLive_ + 4096;
  if (afresh) {
    ++chainGen_;
    chainPool_.clear();
    chainSeen_.clear();
    chainLive_ = 0;
  }
  keepSeen_ = chainSeen_.size() <= kMaxSeen;
  // Colliders that are not placed along a kept chain read their transforms, asked for further
  // ahead; when the last sync had none and the chains are not started afresh, the far asking
  // would only look at each collider to leave it be (a collider added since goes unasked, no more).
  const bool askFar = relayer || readBack_ != 0 || afresh;
  readBack_ = 0;
  // Colliders go through in batches: first what decides how each is placed, in slot order, then
  // the placements left to be done and what the grid takes from each, in slot order again.
  // The loop is built for each way of asking ahead: which is known before it.
  // Releasing a body leaves it in held_: whether any is held is known for the whole sweep. Taken
  // by value, so that no store in the sweep makes it read again.
  const bool anyHeld = !held_.empty();
  auto sweep = [&, anyHeld](auto askAhead, auto askFarAhead) {
    // A small battle's colliders stay in the near caches and few need placing in a step: its
    // batches are large enough that most hold two placements or more. A large one keeps to the
    // batches the asking ahead is tuned for.
    constexpr size_t kBatch = decltype(askAhead)::value ? 8 : 32;
    Pending batch[kBatch];
    for (size_t start = 0; start < n; start += kBatch) {
      const size_t end = std::min(n, start + kBatch);
      size_t count = 0;
      for (size_t i = start; i < end; ++i) {
        if (askFarAhead && i + kAhead < n) {
          const ProxyCold& ahead = cold_[i + kAhead];
          if (relayer) lines(ids_[i + kAhead].object, 2);
          // A kept chain reads only the local values of its transforms, asked for below.
          if (!(ahead.chainGen == chainGen_ && ahead.chainTop)) {
            const ProxyWatch& from = watch_[i + kAhead];
            PrefetchPlacement(from.transform);
            if (from.parent) PrefetchPlacement(from.parent);
          }
        }
        // A kept chain is asked for nearer: it is many lines a collider.
        if (askAhead && i + kChainAhead < n) {
          const ProxyCold& ahead = cold_[i + kChainAhead];
          if (ahead.chainGen == chainGen_ && ahead.chainTop) {
            for (uint32_t d = 0; d < ahead.chainDepth; ++d) {
              const Transform* x = chainPool_[ahead.chainAt + d];
              __builtin_prefetch(&x->localPosition());
              __builtin_prefetch(&x->localScale());
            }
            // And what it was placed from last, compared with them.
            if (keepSeen_) {
              const char* seen = reinterpret_cast<const char*>(chainSeen_.data() + ahead.seenAt);
              const size_t bytes = (ahead.chainDepth + 1) * sizeof(Placement);
              for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(seen + at, 1);
              __builtin_prefetch(seen + bytes - 1, 1);
            }
          }
        }
        Proxy& p = proxies_[i];
        if (!p.item.uid) continue;
        const uint32_t slot = static_cast<uint32_t>(i);
        if (relayer) ReadLayer(slot);
        Pending& later = batch[count++];
        later.slot = slot;
        if (p.item.body >= 0) {
          Body& body = bodies_[p.item.body];
          if (body.held) {
            if (!(decltype(askAhead)::value ? SyncFromHeld(slot, later) : SyncFromHeldApart(slot, later))) {
              Release(static_cast<uint32_t>(p.item.body));
              later.place = false;
              later.width = Sync(slot, false);
            }
          } else {
            if (anyHeld && body.transform->parent()) ReleaseAbove(*body.transform);
            SyncBelowBody(slot, later);
          }
        } else {
          // No body above it, so nothing held above it either.
          later.place = false;
          later.width = Sync(slot, false);
        }
      }
      // The vectors' storage and the bins are held in locals: the stores into shapes and boxes
      // could otherwise be any of them, and each would be read again after every one.
      Proxy* const proxies = proxies_.data();
      physics_detail::GridBox* const boxes = boxes_.data();
      const ProxyCold* const cold = cold_.data();
      const Transform* const* const chainPool = chainPool_.data();
      // Two at a time: each level of a chain is a long wait on the arithmetic of the one above,
      // which the other chain's fills.
      uint32_t placing[kBatch];
      size_t places = 0;
      for (size_t e = 0; e < count; ++e)
        if (batch[e].place) placing[places++] = static_cast<uint32_t>(e);
      size_t j = 0;
      for (; j + 1 < places; j += 2)
        FinishTwo(batch[placing[j]], batch[placing[j + 1]], cold, chainPool, proxies, boxes);
      if (j < places) {
        Pending& later = batch[placing[j]];
        later.width = FinishPlace(later, cold[later.slot], chainPool, proxies[later.slot].item.shape,
                                  boxes[later.slot]);
      }
      for (size_t e = 0; e < count; ++e) {
        const float w = batch[e].width;
        const int bin = WidthBin(w);
        ++widthCount[bin];
        widthMax[bin] = std::max(widthMax[bin], w);
      }
    }
  };
  if (n < kAskFrom)
    sweep(std::false_type{}, std::false_type{});
  else if (askFar)
    sweep(std::true_type{}, std::true_type{});
  else
    sweep(std::true_type{}, std::false_type{});
  std::copy(std::begin(widthCount), std::end(widthCount), widthCount_);
  std::copy(std::begin(widthMax), std::end(widthMax), widthMax_);
}

int PhysicsWorld::WidthBin(float w) {
  // Eight bins an octave from 1/128 m up; anything wider shares the last.
  // Read off the float's exponent and top three mantissa bits: no logarithm per collider.
  if (!(w > 1.0f / 128)) return 0;
  const int bin = static_cast<int>(std::bit_cast<uint32_t>(w) >> 20) - (120 << 3) + 1;
  return std::min(bin, kWidthBins - 1);
}

float PhysicsWorld::PickCellSize() const {
  // The narrowest cell that leaves only a few colliders too wide for it (those are paired outside
  // the grid, each against the others): a handful of walls or giants must not coarsen the grid
  // for an army, nor an army of outsiders make the pairing outside it quadratic.
  const size_t allowed = std::max<size_t>(16, liveProxies_ / 128);
  size_t wider = 0;
  int last = kWidthBins - 1;
  while (last > 0 && wider + widthCount_[last] <= allowed) wider += widthCount_[last--];
  float widest = 0;
  for (int b = 0; b <= last; ++b) widest = std::max(widest, widthMax_[b]);
  return std::max(widest, 0.05f) * 1.001f;
}

void PhysicsWorld::BuildGrid() {
  float cell = fixedCell_;
  if (cell <= 0) {
    // As narrow as the colliders allow: each is paired with what lies in the neighbouring cells.
    cell = PickCellSize();
  }
  grid_.Begin(cell, liveProxies_);
  oversize_.clear();
  // From the boxes the sync wrote, a third of what the colliders' entries take.
  const physics_detail::GroundGrid::Extent e = grid_.AddLive(boxes_.data(), boxes_.size(), oversize_);
  minx_ = e.minx, minz_ = e.minz, maxx_ = e.maxx, maxz_ = e.maxz;
  grid_.Finish(boxes_.data());
  fresh_.clear();
}

// Flattened: the tests of every pair inline, with no call per pair.
__attribute__((flatten)) void PhysicsWorld::FindPairs() {
  found_.clear();
  enters_.clear();
  // Pairs whose boxes meet are listed first and their shapes read after, many at a time: one
  // collider's shape is far from the next one's.
  candidates_.clear();
  grid_.FindPairs(kTrigger | kDynamic, layerRows_, candidates_);
  const size_t m = candidates_.size();
  constexpr size_t kAhead = 12, kBodyAhead = 4;
  // Padded with copies of the last pair, so that the reads ahead need no test for the end.
  if (m) {
    const physics_detail::SlotPair last = candidates_.back();  // not a reference into what grows
    candidates_.insert(candidates_.end(), kAhead, last);
  }
  const physics_detail::SlotPair* cand = candidates_.data();
  auto lines = [](const Proxy& p) {
    __builtin_prefetch(&p);
    __builtin_prefetch(reinterpret_cast<const char*>(&p) + sizeof(Proxy) - 1);
  };
  // Room for every candidate: each pair is written in place and kept by moving on past it when
  // it touches, which is a coin toss too often for a branch to guess.
  KeepRoom(found_, m);
  found_.resize(m);
  Found* const out = found_.data();
  size_t kept = 0;
  auto keep = [out, &kept](bool touching, uint64_t key, uint32_t i, uint32_t j) {
    out[kept] = Found(key, i, j);
    kept += touching;
  };
  for (size_t k = 0; k < m; ++k) {
    lines(proxies_[cand[k + kAhead].a]);
    lines(proxies_[cand[k + kAhead].b]);
    // Asked for above, so here by now: what a push would add to.
    const int32_t ba = proxies_[cand[k + kBodyAhead].a].item.body;
    const int32_t bb = proxies_[cand[k + kBodyAhead].b].item.body;
    if (ba >= 0) __builtin_prefetch(&pushes_[ba]);
    if (bb >= 0) __builtin_prefetch(&pushes_[bb]);
    MeetPair(proxies_[cand[k].a].item, proxies_[cand[k].b].item, keep);
  }
  found_.resize(kept);
  KeepRoom(candidates_, candidates_.size(), 2 * liveProxies_ + kAhead);
  // Colliders wider than a cell: against what the grid holds under them, then against each other.
  // Their bounds come first: most of what lies near one is not within its bounds, and TestPair
  // would find that only after reading the other collider.
  const size_t over = oversize_.size();
  for (size_t k = 0; k < over; ++k) {
    const physics_detail::GridItem& o = proxies_[oversize_[k]].item;
    const physics_detail::GridBox& ob = boxes_[oversize_[k]];
    grid_.ForEachTouching(ob, [&](uint32_t other) { TestPair(o, proxies_[other].item); });
    const physics_detail::BoundsProbe near(ob);
    for (size_t m = k + 1; m < over; ++m)
      if (near.Touches(boxes_[oversize_[m]])) TestPair(o, proxies_[oversize_[m]].item);
  }
}

void PhysicsWorld::TestPair(const physics_detail::GridItem& a, const physics_detail::GridItem& b) {
  if (!(a.collideMask & b.layerBit)) return;
  if (a.body >= 0 && a.body == b.body) return;  // parts of one body never meet
  const bool trigger = (a.flags | b.flags) & kTrigger;
  if (!trigger && !((a.flags | b.flags) & kDynamic)) return;  // nothing moves, nothing to tell
  const physics_detail::GridBox &p = boxes_[a.slot], &q = boxes_[b.slot];
  if (p.minx > q.maxx || q.minx > p.maxx || p.minz > q.maxz || q.minz > p.maxz || p.miny > q.maxy ||
      q.miny > p.maxy)
    return;
  MeetPair(a, b, [this](bool touching, uint64_t key, uint32_t i, uint32_t j) {
    if (touching) found_.emplace_back(key, i, j);
  });
}

template <class Add>
void PhysicsWorld::MeetPair(const physics_detail::GridItem& a, const physics_detail::GridItem& b, Add&& add) {
  const uint32_t i = a.slot, j = b.slot;
  // Triggers want no contact: their own copy of the test, with no choice on it left inside.
  if ((a.flags | b.flags) & kTrigger) {
    add(physics_detail::Overlap(a.shape, b.shape, nullptr), PairKey(a.uid, b.uid), i, j);
    return;
  }
  Contact c;
  const bool touching = physics_detail::Overlap<false>(a.shape, b.shape, &c);
  add(touching, PairKey(a.uid, b.uid), i, j);
  if (!touching || c.depth <= 0) return;

  // Push the non-kinematic side(s) apart along the ground, shared by inverse mass.
  const float ia = (a.flags & kDynamic) ? pushes_[a.body].invMass : 0.0f;
  const float ib = (b.flags & kDynamic) ? pushes_[b.body].invMass : 0.0f;
  float nx = c.normal.x, nz = c.normal.z;
  const float side = std::sqrt(nx * nx + nz * nz);
  if (side < kMinSideways) return;
  const float amount = c.depth / side;
  nx /= side;
  nz /= side;
  auto push = [this](int32_t body, float share, float dx, float dz) {
    Push& bd = pushes_[body];
    if (!bd.pushed) {
      bd.pushed = 1;
      pushedBodies_.push_back(static_cast<uint32_t>(body));
    }
    bd.x += dx * share;
    bd.z += dz * share;
  };
  const float sum = ia + ib;
  if (ia > 0) push(a.body, ia / sum, -nx * amount, -nz * amount);
  if (ib > 0) push(b.body, ib / sum, nx * amount, nz * amount);
}

void PhysicsWorld::MatchPairs() {
  // This step's pairs are looked up in those of the last step, which are brought up to date as
  // they are: the ones not there before began now.
  const size_t found = found_.size();
  // Storage kept for a table of as many entries as colliders: a battle closing in adds pairs step
  // after step, and the table grows into it without going to the heap.
  pairs_.BeginStep(found, liveProxies_);
  KeepRoom(began_, found, liveProxies_);
  began_.clear();
  const Found* const pairs = found_.data();
  pairs_.Touch(
      found, [pairs](size_t k) { return pairs[k].key; },
      [this](size_t k) { began_.push_back(static_cast<uint32_t>(k)); });
  pairs_.EndStep();
  prevCount_ = pairs_.size();

  // The pairs that began, their colliders read many at a time: they are few and far apart.
  const size_t n = began_.size();
  KeepRoom(enters_, n, liveProxies_ / 4);
  KeepRoom(enterOrder_, n, liveProxies_ / 4);
  enters_.clear();
  enterOrder_.clear();
  constexpr size_t kAhead = 6;
  for (size_t k = 0; k < n; ++k) {
    if (k + kAhead < n) {
      const Found& f = found_[began_[k + kAhead]];
      for (uint32_t slot : {f.slotI, f.slotJ}) {
        const char* item = reinterpret_cast<const char*>(&proxies_[slot].item);
        __builtin_prefetch(item);
        __builtin_prefetch(item + sizeof(physics_detail::GridItem) - 1);
        __builtin_prefetch(&ids_[slot]);
      }
    }
    const Found& f = found_[began_[k]];
    // Colliders have not moved since the pair loop: the contact is worked out again, from the same
    // shapes, for the few pairs that began instead of kept for all.
    const physics_detail::GridItem& a = proxies_[f.slotI].item;
    const physics_detail::GridItem& b = proxies_[f.slotJ].item;
    const ProxyIds& ia = ids_[f.slotI];
    const ProxyIds& ib = ids_[f.slotJ];
    Enter e;
    const bool trigger = (a.flags | b.flags) & kTrigger;
    e.kind = trigger ? PairKind::Trigger : PairKind::Collision;
    if (!trigger) physics_detail::OverlapWithContact(a.shape, b.shape, e.contact);
    const bool aFirst = ia.order < ib.order;
    const ProxyIds& first = aFirst ? ia : ib;
    const ProxyIds& second = aFirst ? ib : ia;
    e.colliderA = first.collider, e.colliderB = second.collider;
    e.objectA = first.object, e.objectB = second.object;
    if (aFirst) {
      e.slotA = f.slotI, e.slotB = f.slotJ, e.uidA = a.uid, e.uidB = b.uid;
    } else {
      e.slotA = f.slotJ, e.slotB = f.slotI, e.uidA = b.uid, e.uidB = a.uid;
      e.contact.normal = -e.contact.normal;
    }
    enterOrder_.push_back({first.order, second.order, static_cast<uint32_t>(enters_.size())});
    enters_.push_back(e);
  }
  // Touching pairs rarely outnumber colliders: room for that many from the start.
  const size_t least = liveProxies_;
  KeepRoom(found_, found, least);
  KeepRoom(delivering_, n, least / 4);
  KeepRoom(deliveringOrder_, n, least / 4);
  KeepRoom(pushedBodies_, pushedBodies_.size());
}

void PhysicsWorld::WriteBack() {
  // Held bodies: the request and the push in one write, to the local values of a root (what
  // SetPositionAndRotation would store there). No other clock reader runs in this loop.
  const size_t n = held_.size();
  const Transform* first = nullptr;  // the clock is read through the first one written
  uint64_t clock = 0;
  size_t heldPushed = 0;
  constexpr size_t kBodyAhead = 32, kTransformAhead = 16;
  for (size_t k = 0; k < n; ++k) {
    if (k + kBodyAhead < n) {
      __builtin_prefetch(&bodies_[held_[k + kBodyAhead]]);
      __builtin_prefetch(&pushes_[held_[k + kBodyAhead]]);
    }
    if (k + kTransformAhead < n) bodies_[held_[k + kTransformAhead]].transform->PrefetchLocalWrite();
    Body& b = bodies_[held_[k]];
    if (!b.held) continue;  // written out during the step
    b.held = false;
    if (!b.rb) continue;
    Vec3 p = b.position;
    if (Push& push = pushes_[held_[k]]; push.pushed) {
      push.pushed = 0;
      ++heldPushed;
      p = {p.x + push.x, p.y, p.z + push.z};
      push.x = push.z = 0;
    }
    Transform& t = *b.transform;
    assert(!t.parent());
    if (!first) {
      first = &t;
      clock = t.StartLocalWrites();
    }
    t.SetLocalPositionAndRotationNormalized(p, b.rotation, clock);
  }
  if (first) first->FinishLocalWrites(clock);
  held_.clear();
  // The rest were written at the start of the step; the push goes on top. Every body is listed
  // once: when the held ones were all of them, there is nothing left to look for.
  if (heldPushed == pushedBodies_.size()) {
    pushedBodies_.clear();
    return;
  }
  for (size_t k = 0; k < pushedBodies_.size(); ++k) {
    // Bodies come in the order the pair loop first pushed them, all over their array: their
    // pushes are asked for first, then the entries and transforms of those still to be written
    // (the held ones were done above).
    if (k + 24 < pushedBodies_.size()) __builtin_prefetch(&pushes_[pushedBodies_[k + 24]]);
    if (k + 16 < pushedBodies_.size() && pushes_[pushedBodies_[k + 16]].pushed)
      __builtin_prefetch(&bodies_[pushedBodies_[k + 16]]);
    if (k + 8 < pushedBodies_.size() && pushes_[pushedBodies_[k + 8]].pushed)
      bodies_[pushedBodies_[k + 8]].transform->PrefetchWorldWrite();
    Body& b = bodies_[pushedBodies_[k]];
    Push& push = pushes_[pushedBodies_[k]];
    if (!push.pushed) continue;  // a held one, done above
    push.pushed = 0;
    if (b.rb) {
      Transform& t = *b.transform;
      const Vec3 p = t.position();
      t.SetPosition({p.x + push.x, p.y, p.z + push.z});
    }
    push.x = push.z = 0;
  }
  pushedBodies_.clear();
}

void PhysicsWorld::Deliver() {
  // No two enters share both colliders, so any sort puts them in the one order. Many of them go by
  // digits, without a branch to guess per compare: both creation orders, less the least, side by
  // side in one key where they fit.
  const size_t count = enterOrder_.size();
  uint64_t least = UINT64_MAX, mostA = 0, mostB = 0;
  for (const EnterOrder& e : enterOrder_) {
    least = std::min(least, e.orderA);  // orderA < orderB
    mostA = std::max(mostA, e.orderA);
    mostB = std::max(mostB, e.orderB);
  }
  constexpr size_t kByDigitsFrom = 256;
  const int shift = count ? std::bit_width(mostB - least) : 0;
  if (count >= kByDigitsFrom && shift < 64 && std::bit_width(mostA - least) + shift <= 64) {
    KeepRoom(orderKeys_, count);
    KeepRoom(orderSpare_, count);
    orderKeys_.clear();
    for (size_t k = 0; k < count; ++k) {
      const EnterOrder& e = enterOrder_[k];
      orderKeys_.emplace_back(((e.orderA - least) << shift) | (e.orderB - least), static_cast<uint32_t>(k));
    }
    physics_detail::RadixSort(orderKeys_, orderSpare_, ((mostA - least) << shift) | (mostB - least));
    deliveringOrder_.clear();
    for (const physics_detail::KeyIndex& r : orderKeys_) deliveringOrder_.push_back(enterOrder_[r.index]);
    enterOrder_.clear();
  } else {
    std::sort(enterOrder_.begin(), enterOrder_.end(), [](const EnterOrder& x, const EnterOrder& y) {
      return x.orderA != y.orderA ? x.orderA < y.orderA : x.orderB < y.orderB;
    });
    deliveringOrder_.swap(enterOrder_);
  }
  // A collider switched off by an earlier pair's notice hears nothing more of this step.
  delivering_.swap(enters_);
  const size_t n = deliveringOrder_.size();
  auto bothOn = [this](const Enter& e) { return Alive(e.slotA, e.uidA) && Alive(e.slotB, e.uidB); };
  constexpr size_t kFirstAhead = 16, kAhead = 8, kNextAhead = 4, kLastAhead = 2;
  for (size_t k = 0; k < n; ++k) {
    // The enters were written in the order found, long ago in the step's terms.
    if (k + kFirstAhead < n) {
      const char* e = reinterpret_cast<const char*>(&delivering_[deliveringOrder_[k + kFirstAhead].at]);
      __builtin_prefetch(e);
      __builtin_prefetch(e + sizeof(Enter) - 1);
    }
    // What tells whether the colliders are still on, and where the objects keep their takers;
    // then, while both are on (so both objects are there to read), the bodies of a collision and
    // the takers, a step at a time.
    if (k + kAhead < n) {
      const Enter& ahead = delivering_[deliveringOrder_[k + kAhead].at];
      __builtin_prefetch(&proxies_[ahead.slotA].item.uid);
      __builtin_prefetch(&proxies_[ahead.slotB].item.uid);
      ahead.objectA->PrefetchTakers();
      ahead.objectB->PrefetchTakers();
    }
    if (k + kNextAhead < n) {
      const Enter& ahead = delivering_[deliveringOrder_[k + kNextAhead].at];
      if (bothOn(ahead)) {
        const bool trigger = ahead.kind == PairKind::Trigger;
        ahead.objectA->PrefetchTakerEntry(trigger);
        ahead.objectB->PrefetchTakerEntry(trigger);
        if (!trigger)
          for (uint32_t slot : {ahead.slotA, ahead.slotB})
            if (const int32_t b = proxies_[slot].item.body; b >= 0) __builtin_prefetch(&bodies_[b].rb);
      }
    }
    if (k + kLastAhead < n) {
      const Enter& ahead = delivering_[deliveringOrder_[k + kLastAhead].at];
      if (bothOn(ahead)) {
        const bool trigger = ahead.kind == PairKind::Trigger;
        ahead.objectA->PrefetchTaker(trigger);
        ahead.objectB->PrefetchTaker(trigger);
      }
    }
    const Enter& e = delivering_[deliveringOrder_[k].at];
    if (!bothOn(e)) continue;
    Collider& ca = *e.colliderA;
    Collider& cb = *e.colliderB;
    GameObject& ga = *e.objectA;
    GameObject& gb = *e.objectB;
    // Both sides hear a pair that began, even if the first notice switches a collider off.
    if (e.kind == PairKind::Trigger) {
      world_.SendTriggerEnter(ga, cb);
      world_.SendTriggerEnter(gb, ca);
      continue;
    }
    auto bodyOf = [this](uint32_t slot) -> Rigidbody* {
      const int32_t b = proxies_[slot].item.body;
      return b >= 0 ? bodies_[b].rb : nullptr;
    };
    Collision toA{&cb, bodyOf(e.slotB), &gb, e.contact.point, -e.contact.normal, -e.contact.depth};
    Collision toB{&ca, bodyOf(e.slotA), &ga, e.contact.point, e.contact.normal, -e.contact.depth};
    world_.SendCollisionEnter(ga, toA);
    world_.SendCollisionEnter(gb, toB);
  }
  delivering_.clear();
  deliveringOrder_.clear();
}

// ---------------------------------------------------------------- queries

template <class F>
void PhysicsWorld::ForEachCandidate(float minx, float minz, float maxx, float maxz, F&& f) {
  if (++stamp_ == 0) {
    std::fill(stamps_.begin(), stamps_.end(), 0);
    stamp_ = 1;
  }
  auto once = [&](uint32_t slot) {
    if (!proxies_[slot].item.uid || stamps_[slot] == stamp_) return;
    stamps_[slot] = stamp_;
    f(slot);
  };
  grid_.ForEachNear(minx, minz, maxx, maxz, once);
  for (uint32_t s : oversize_) once(s);
  for (uint32_t s : fresh_) once(s);
}

size_t PhysicsWorld::OverlapSphere(const Vec3& center, float radius, std::vector<Collider*>& out,
                                   uint32_t layerMask, bool includeTriggers) {
  out.clear();
  if (!(radius >= 0)) return 0;
  ForEachCandidate(center.x - radius, center.z - radius, center.x + radius, center.z + radius,
                   [&](uint32_t slot) {
                     const Proxy& p = proxies_[slot];
                     if (!(layerMask & p.item.layerBit)) return;
                     if (!includeTriggers && (p.item.flags & kTrigger)) return;
                     if (physics_detail::OverlapsSphere(proxies_[slot].item.shape, center, radius))
                       out.push_back(ids_[slot].collider);
                   });
  std::sort(out.begin(), out.end(),
            [](const Collider* x, const Collider* y) { return x->creationOrder() < y->creationOrder(); });
  return out.size();
}

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                           bool includeTriggers) {
  if (RaycastAll(ray, rayHits_, maxDistance, layerMask, includeTriggers) == 0) return false;
  hit = rayHits_.front();
  return true;
}

size_t PhysicsWorld::RaycastAll(const Ray& ray, std::vector<RaycastHit>& out, float maxDistance,
                                uint32_t layerMask, bool includeTriggers) {
  out.clear();
  const float len = glm::length(ray.direction);
  if (!(len > 0) || !(maxDistance >= 0)) return 0;
  const Vec3 o = ray.origin;
  const Vec3 d = ray.direction / len;
  auto test = [&](uint32_t slot) {
    const Proxy& p = proxies_[slot];
    if (!(layerMask & p.item.layerBit)) return;
    if (!includeTriggers && (p.item.flags & kTrigger)) return;
    float t;
    Vec3 n;
    if (physics_detail::Raycast(proxies_[slot].item.shape, o, d, maxDistance, t, n))
      out.push_back({ids_[slot].collider, o + d * t, n, t});
  };

  // Walk the grid cells under the ray's ground track, clipped to where colliders are.
  float t0 = 0, t1 = maxDistance;
  bool any = minx_ <= maxx_;
  const float lo[2] = {minx_, minz_}, hi[2] = {maxx_, maxz_}, org[2] = {o.x, o.z}, dir[2] = {d.x, d.z};
  for (int k = 0; k < 2 && any; ++k) {
    if (std::fabs(dir[k]) < 1e-12f) {
      any = org[k] >= lo[k] && org[k] <= hi[k];
      continue;
    }
    float a = (lo[k] - org[k]) / dir[k], b = (hi[k] - org[k]) / dir[k];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    any = t0 <= t1;
  }
  if (++stamp_ == 0) {
    std::fill(stamps_.begin(), stamps_.end(), 0);
    stamp_ = 1;
  }
  auto once = [&](uint32_t slot) {
    if (!proxies_[slot].item.uid || stamps_[slot] == stamp_) return;
    stamps_[slot] = stamp_;
    test(slot);
  };
  if (any) {
    const float cell = grid_.cellSize();
    int cx = grid_.CellOf(o.x + d.x * t0), cz = grid_.CellOf(o.z + d.z * t0);
    const int ex = grid_.CellOf(o.x + d.x * t1), ez = grid_.CellOf(o.z + d.z * t1);
    const int sx = d.x > 0 ? 1 : -1, sz = d.z > 0 ? 1 : -1;
    float nextX = std::fabs(d.x) > 1e-12f ? ((cx + (sx > 0)) * cell - o.x) / d.x : INFINITY;
    float nextZ = std::fabs(d.z) > 1e-12f ? ((cz + (sz > 0)) * cell - o.z) / d.z : INFINITY;
    const float stepX = std::fabs(d.x) > 1e-12f ? cell / std::fabs(d.x) : INFINITY;
    const float stepZ = std::fabs(d.z) > 1e-12f ? cell / std::fabs(d.z) : INFINITY;
    for (int guard = 0; guard < 1 << 22; ++guard) {
      // Items sit in the cell of their lower corner, so one reaching into this cell may sit in the
      // cell before it on either axis.
      grid_.ForEachInCells(cx - 1, cz - 1, cx, cz, once);
      if ((cx == ex && cz == ez) || std::min(nextX, nextZ) > t1) break;
      if (nextX < nextZ) {
        cx += sx;
        nextX += stepX;
      } else {
        cz += sz;
        nextZ += stepZ;
      }
    }
  }
  for (uint32_t s : oversize_) once(s);
  for (uint32_t s : fresh_) once(s);
  std::sort(out.begin(), out.end(), [](const RaycastHit& x, const RaycastHit& y) {
    return x.distance != y.distance ? x.distance < y.distance
                                    : x.collider->creationOrder() < y.collider->creationOrder();
  });
  return out.size();
}

}  // namespace engine
