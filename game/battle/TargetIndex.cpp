#include "game/battle/TargetIndex.h"

#include <algorithm>
#include <limits>

#include "game/battle/BotInfo.h"
#include "game/battle/BotRegistry.h"
#include "game/battle/PlayerMovement.h"

namespace game {

namespace {

using engine::Vec3;

constexpr uint32_t kLeafSize = 8;
constexpr float kInf = std::numeric_limits<float>::infinity();
// A long registry's records are far apart in memory and out of the cache: the pass over them asks
// this many ahead. A short one's are near, and asking only costs.
constexpr size_t kRecordsAhead = 16, kRecordsAheadFrom = 1024;

// The same float operations as the linear scan's glm::distance, so distances compare identically.
float Distance(const Vec3& a, const Vec3& b) {
  return glm::distance(a, b);
}

// Bounds on the distance from q to any point of the box, each computed so that rounding keeps it on
// its side of every exact point distance.
float MinDistance(const Vec3& lo, const Vec3& hi, const Vec3& q) {
  Vec3 g{};
  for (int i = 0; i < 3; ++i) g[i] = q[i] < lo[i] ? lo[i] - q[i] : (q[i] > hi[i] ? q[i] - hi[i] : 0.0f);
  return glm::length(g);
}

float MaxDistance(const Vec3& lo, const Vec3& hi, const Vec3& q) {
  Vec3 g{};
  for (int i = 0; i < 3; ++i) g[i] = std::max(std::abs(q[i] - lo[i]), std::abs(hi[i] - q[i]));
  return glm::length(g);
}

// Nearer wins, ties to the entry added first; an infinite distance never wins (nor does it in the scan).
bool Better(float d, uint32_t order, const float bestD, uint32_t bestOrder) {
  return d < bestD || (d == bestD && order < bestOrder && d < kInf);
}

// A living unit with a behaviour that may be targeted by localPm, as the linear scan decides.
const PlayerMovement* Candidate(const BotInfo* e, const PlayerMovement* localPm) {
  const PlayerMovement* pm = e ? e->playerMovement.get() : nullptr;
  if (!pm || pm->isDead || pm == localPm) return nullptr;
  if (localPm && pm->isPlayer == localPm->isPlayer) return nullptr;
  return pm;
}

bool Flying(const PlayerMovement* pm) {
  return pm->currentMovementState == MovementState::START_FLYING;
}

}  // namespace

void TargetIndex::BeginPass(const BotRegistry& bots) {
  const bool still =
      knownTable_ && knownBots_ == &bots && knownTable_->unregistrations() == knownUnregistrations_;
  if (!still) {
    known_.assign(bots.size(), Known{});
    knownBots_ = &bots;
    knownTable_ = nullptr;
  } else {
    known_.resize(bots.size());
  }
}

void TargetIndex::EndPass() {
  if (knownTable_) knownUnregistrations_ = knownTable_->unregistrations();
}

template <class T>
const T* TargetIndex::Resolve(const engine::Ref<T>& ref, const T*& known, uint32_t& slot,
                              uint32_t& generation) {
  const engine::HandleTable* table = ref.table();
  if (table && table == knownTable_ && ref.slot() == slot && ref.generation() == generation) return known;
  const T* p = ref.get();
  if (!knownTable_) knownTable_ = table;  // whatever was known was emptied when the pass began
  if (table && table == knownTable_) {
    known = p;
    slot = ref.slot();
    generation = ref.generation();
  }
  return p;
}

void TargetIndex::ReadRegistry(const BotRegistry& bots) {
  // Each unit costs three waits on memory, one after the other: its record's handles, its behaviour,
  // its placement. The handles are taken in a first pass, and the second asks a few units ahead, so
  // that the waits of many units overlap instead of queueing.
  const std::vector<BotInfo*>& all = bots.entries();
  seen_.resize(all.size());  // keeps its room from build to build
  BeginPass(bots);
  const size_t recordsAhead = all.size() >= kRecordsAheadFrom ? kRecordsAhead : 0;
  for (size_t i = 0; i < all.size(); ++i) {
    if (recordsAhead && i + recordsAhead < all.size())
      if (const BotInfo* next = all[i + recordsAhead]) {
        __builtin_prefetch(&next->transform);
        __builtin_prefetch(&next->playerMovement);
      }
    BotInfo* e = all[i];
    if (!e) {
      seen_[i] = Seen{};
      continue;
    }
    Known& k = known_[i];
    seen_[i] = Seen{e, Resolve(e->playerMovement, k.pm, k.pmSlot, k.pmGeneration),
                    Resolve(e->transform, k.tr, k.trSlot, k.trGeneration)};
  }
  EndPass();
}

void TargetIndex::Build(const BotRegistry& bots) {
  bots_ = &bots;
  refits_ = 0;
  noneLeft_[0] = noneLeft_[1] = false;
  for (Side& s : sides_) {
    s.entries.clear();
    s.nodes.clear();
    s.aside.clear();
  }
  ReadRegistry(bots);
  where_.assign(seen_.size(), kNowhere);
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < seen_.size(); ++i) {
    if (i + kAhead < seen_.size()) {
      const Seen& next = seen_[i + kAhead];
      if (next.pm) __builtin_prefetch(&next.pm->currentMovementState);
      if (next.tr) __builtin_prefetch(&next.tr->localPosition());
    }
    const Seen& u = seen_[i];
    if (!u.pm || u.pm->isDead || !u.tr) continue;
    Side& s = sides_[u.pm->isPlayer ? 1 : 0];
    const uint32_t side = u.pm->isPlayer ? kPlayerSide : 0;
    if (Flying(u.pm)) where_[i] = kAside | side | static_cast<uint32_t>(s.aside.size());
    (Flying(u.pm) ? s.aside : s.entries).push_back({u.tr->position(), static_cast<uint32_t>(i), u.info});
  }
  for (int side = 0; side < 2; ++side) {
    Side& s = sides_[side];
    if (s.entries.empty()) continue;
    BuildNode(s, 0, static_cast<uint32_t>(s.entries.size()));
    for (uint32_t k = 0; k < s.entries.size(); ++k) where_[s.entries[k].order] = (side ? kPlayerSide : 0) | k;
  }
  nowhere_.clear();  // only a short registry's refresh asks for them
  if (where_.size() < kRecordsAheadFrom)
    for (uint32_t i = 0; i < where_.size(); ++i)
      if (where_[i] == kNowhere) nowhere_.push_back(i);
}

bool TargetIndex::RefitShort(const std::vector<BotInfo*>& all) {
  // Those outside the tree first: one come alive means a build, and the rest need not be read.
  for (const uint32_t i : nowhere_) {
    const BotInfo* e = all[i];
    if (!e) continue;
    Known& k = known_[i];
    const PlayerMovement* pm = Resolve(e->playerMovement, k.pm, k.pmSlot, k.pmGeneration);
    if (pm && !pm->isDead && Resolve(e->transform, k.tr, k.trSlot, k.trGeneration)) return false;
  }
  for (Side& s : sides_) {
    for (const Entry& e : s.aside)
      if (all[e.order] != e.info) return false;  // another record in this place
    for (Entry& e : s.entries) {
      const BotInfo* info = all[e.order];
      if (info != e.info) return false;
      Known& k = known_[e.order];
      // Most units stand two levels under an unmoved root: the inline check spares them a call.
      if (const engine::Transform* tr = Resolve(info->transform, k.tr, k.trSlot, k.trGeneration))
        e.p = tr->positionInline();
    }
  }
  return true;
}

void TargetIndex::Refresh(const BotRegistry& bots) {
  noneLeft_[0] = noneLeft_[1] = false;  // another step: someone may stand again
  if (bots_ != &bots || where_.size() != bots.size() || refits_ >= kRefits) return Build(bots);
  // Only placements are needed for the units in the tree; a behaviour is looked up only for those
  // outside it, to see whether one has come alive. That halves the handle lookups of a step.
  const std::vector<BotInfo*>& all = bots.entries();
  if (all.size() < kRecordsAheadFrom) {
    // A short registry's records are in the cache: the tree's own order, straight into its entries,
    // without the pass that gathers the handles first.
    BeginPass(bots);
    if (!RefitShort(all)) return Build(bots);
    EndPass();
    for (Side& s : sides_) FitBoxes(s);
    ++refits_;
    return;
  }
  seen_.resize(all.size());
  BeginPass(bots);
  const size_t recordsAhead = all.size() >= kRecordsAheadFrom ? kRecordsAhead : 0;
  for (size_t i = 0; i < all.size(); ++i) {
    if (recordsAhead && i + recordsAhead < all.size())
      if (const BotInfo* next = all[i + recordsAhead]) __builtin_prefetch(&next->transform);
    BotInfo* e = all[i];
    if (!e) {
      seen_[i] = Seen{};
      continue;
    }
    Known& k = known_[i];
    seen_[i] = Seen{e, nullptr, Resolve(e->transform, k.tr, k.trSlot, k.trGeneration)};
  }
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < seen_.size(); ++i) {
    if (i + kAhead < seen_.size())
      if (const engine::Transform* next = seen_[i + kAhead].tr) __builtin_prefetch(&next->localPosition());
    // The tree keeps its entries in its own order: each is far from the one before.
    if (recordsAhead && i + recordsAhead < seen_.size()) {
      const uint32_t w = where_[i + recordsAhead];
      if (w != kNowhere) {
        const Side& s = sides_[w & kPlayerSide ? 1 : 0];
        __builtin_prefetch(&(w & kAside ? s.aside : s.entries)[w & (kPlayerSide - 1)]);
      }
    }
    const Seen& u = seen_[i];
    const uint32_t w = where_[i];
    if (w == kNowhere) {
      Known& known = known_[i];
      const PlayerMovement* pm =
          u.info ? Resolve(u.info->playerMovement, known.pm, known.pmSlot, known.pmGeneration) : nullptr;
      if (pm && !pm->isDead && u.tr) return Build(bots);  // alive now, and not in the tree
      continue;
    }
    Side& s = sides_[w & kPlayerSide ? 1 : 0];
    const uint32_t k = w & (kPlayerSide - 1);
    Entry& e = (w & kAside ? s.aside : s.entries)[k];
    if (e.info != u.info) return Build(bots);  // another record in this place
    // The airborne ones are read at query time; an entry that lost its placement keeps the last one
    // (it is no longer a candidate, and a box may be larger than its entries).
    if (!(w & kAside) && u.tr) e.p = u.tr->position();
  }
  EndPass();
  for (Side& s : sides_) FitBoxes(s);
  ++refits_;
}

void TargetIndex::FitBoxes(Side& s) {
  // A node comes before its children, so children are fitted first walking backwards. Minima and
  // maxima are exact: a parent's box is the one a build over its entries would give.
  for (size_t id = s.nodes.size(); id-- > 0;) {
    Node& n = s.nodes[id];
    if (n.left < 0) {
      Vec3 lo(kInf), hi(-kInf);
      for (uint32_t i = n.begin; i < n.end; ++i) {
        lo = glm::min(lo, s.entries[i].p);
        hi = glm::max(hi, s.entries[i].p);
      }
      n.lo = lo;
      n.hi = hi;
    } else {
      const Node& l = s.nodes[static_cast<size_t>(n.left)];
      const Node& r = s.nodes[static_cast<size_t>(n.right)];
      n.lo = glm::min(l.lo, r.lo);
      n.hi = glm::max(l.hi, r.hi);
    }
  }
}

int32_t TargetIndex::BuildNode(Side& s, uint32_t begin, uint32_t end) {
  const int32_t id = static_cast<int32_t>(s.nodes.size());
  s.nodes.push_back({});
  Vec3 lo(kInf), hi(-kInf);
  for (uint32_t i = begin; i < end; ++i) {
    lo = glm::min(lo, s.entries[i].p);
    hi = glm::max(hi, s.entries[i].p);
  }
  int32_t left = -1, right = -1;
  if (end - begin > kLeafSize) {
    const int axis = hi.x - lo.x >= hi.z - lo.z ? 0 : 2;
    const uint32_t mid = begin + (end - begin) / 2;
    std::nth_element(s.entries.begin() + begin, s.entries.begin() + mid, s.entries.begin() + end,
                     [axis](const Entry& a, const Entry& b) {
                       return a.p[axis] < b.p[axis] || (a.p[axis] == b.p[axis] && a.order < b.order);
                     });
    left = BuildNode(s, begin, mid);
    right = BuildNode(s, mid, end);
  }
  Node& n = s.nodes[id];
  n.lo = lo;
  n.hi = hi;
  n.begin = begin;
  n.end = end;
  n.left = left;
  n.right = right;
  return id;
}

bool TargetIndex::SidesFor(const PlayerMovement* localPm, int side) const {
  return !localPm || localPm->isPlayer != (side == 1);
}

void TargetIndex::Nearest(const Side& s, const Vec3& q, const PlayerMovement* localPm, Best& best) const {
  // Units that were in the air when built and have landed since count as ground here.
  for (const Entry& e : s.aside) {
    const PlayerMovement* pm = Candidate(e.info, localPm);
    if (!pm || Flying(pm)) continue;
    const float d = Distance(e.info->transform->position(), q);
    if (Better(d, e.order, best.d, best.order)) best = {d, e.order, e.info};
  }
  if (s.nodes.empty()) return;
  stack_.clear();
  stack_.push_back(0);
  while (!stack_.empty()) {
    const Node& n = s.nodes[stack_.back()];
    stack_.pop_back();
    if (MinDistance(n.lo, n.hi, q) > best.d) continue;
    if (n.left < 0) {
      for (uint32_t i = n.begin; i < n.end; ++i) {
        // The distance first: most entries of a leaf lose on it, and their records (each a wait on
        // memory) need not be read. Only a winner on both counts moves the best, in either order.
        const Entry& e = s.entries[i];
        const float d = Distance(e.p, q);
        if (!Better(d, e.order, best.d, best.order)) continue;
        const PlayerMovement* pm = Candidate(e.info, localPm);
        if (pm && !Flying(pm)) best = {d, e.order, e.info};
      }
      continue;
    }
    // Nearer child last, so it is visited first.
    const Node& l = s.nodes[n.left];
    const Node& r = s.nodes[n.right];
    const bool leftFirst = MinDistance(l.lo, l.hi, q) <= MinDistance(r.lo, r.hi, q);
    stack_.push_back(leftFirst ? n.right : n.left);
    stack_.push_back(leftFirst ? n.left : n.right);
  }
}

void TargetIndex::Beyond(const Side& s, const Vec3& q, const PlayerMovement* localPm, float limit,
                         Best& best) const {
  auto consider = [&](const Entry& e, const Vec3& p) {
    const float d = Distance(p, q);  // first, as in Nearest
    if (!(d > limit && Better(d, e.order, best.d, best.order))) return;
    const PlayerMovement* pm = Candidate(e.info, localPm);
    if (pm && !Flying(pm)) best = {d, e.order, e.info};
  };
  for (const Entry& e : s.aside) consider(e, e.info->transform->position());
  if (s.nodes.empty()) return;
  stack_.clear();
  stack_.push_back(0);
  while (!stack_.empty()) {
    const Node& n = s.nodes[stack_.back()];
    stack_.pop_back();
    if (MaxDistance(n.lo, n.hi, q) <= limit || MinDistance(n.lo, n.hi, q) > best.d) continue;
    if (n.left < 0) {
      for (uint32_t i = n.begin; i < n.end; ++i) consider(s.entries[i], s.entries[i].p);
      continue;
    }
    // Nearer child first, as in Nearest: the best so far tightens sooner and prunes more. The
    // order of visits cannot change the answer, only how much is visited.
    const Node& l = s.nodes[n.left];
    const Node& r = s.nodes[n.right];
    const bool leftFirst = MinDistance(l.lo, l.hi, q) <= MinDistance(r.lo, r.hi, q);
    stack_.push_back(leftFirst ? n.right : n.left);
    stack_.push_back(leftFirst ? n.left : n.right);
  }
}

void TargetIndex::FarWithin(const Side& s, const Vec3& q, const PlayerMovement* localPm, float limit,
                            Best& best) const {
  // Farthest first: a larger distance wins, ties to the entry added first.
  auto consider = [&](const Entry& e, const Vec3& p) {
    const float d = Distance(p, q);  // first, as in Nearest
    if (!(d <= limit && (d > best.d || (d == best.d && e.order < best.order)))) return;
    const PlayerMovement* pm = Candidate(e.info, localPm);
    if (pm && !Flying(pm)) best = {d, e.order, e.info};
  };
  for (const Entry& e : s.aside) consider(e, e.info->transform->position());
  if (s.nodes.empty()) return;
  stack_.clear();
  stack_.push_back(0);
  while (!stack_.empty()) {
    const Node& n = s.nodes[stack_.back()];
    stack_.pop_back();
    if (MinDistance(n.lo, n.hi, q) > limit || MaxDistance(n.lo, n.hi, q) < best.d) continue;
    if (n.left < 0) {
      for (uint32_t i = n.begin; i < n.end; ++i) consider(s.entries[i], s.entries[i].p);
      continue;
    }
    stack_.push_back(n.right);
    stack_.push_back(n.left);
  }
}

BotInfo* TargetIndex::Nearest(const Vec3& position, const PlayerMovement* localPm) const {
  if (!bots_ || (localPm && noneLeft_[localPm->isPlayer])) return nullptr;
  Best best{kInf, std::numeric_limits<uint32_t>::max()};
  for (int side = 0; side < 2; ++side)
    if (SidesFor(localPm, side)) Nearest(sides_[side], position, localPm, best);
  if (best.info) return best.info;
  // No ground enemy left: the last airborne one in registry order, as the scan finds it. Rare (the end
  // of a battle), so a plain pass is fine and sees every take-off since the build.
  BotInfo* airborne = nullptr;
  bool anyAlive = false;
  for (BotInfo* e : *bots_) {
    const PlayerMovement* pm = Candidate(e, localPm);
    anyAlive |= pm != nullptr;
    if (pm && Flying(pm) && Distance(e->transform->position(), position) < kInf) airborne = e;
  }
  // The survivors of a battle won ask every frame, and would each go through everyone again.
  if (localPm && !anyAlive) noneLeft_[localPm->isPlayer] = true;
  return airborne;
}

BotInfo* TargetIndex::NearestBeyond(const Vec3& position, const PlayerMovement* localPm,
                                    float distLimit) const {
  if (!bots_ || (localPm && noneLeft_[localPm->isPlayer])) return nullptr;
  Best beyond{kInf, std::numeric_limits<uint32_t>::max()};
  for (int side = 0; side < 2; ++side)
    if (SidesFor(localPm, side)) Beyond(sides_[side], position, localPm, distLimit, beyond);
  if (beyond.info) return beyond.info;
  Best within{-1.0f, std::numeric_limits<uint32_t>::max()};
  for (int side = 0; side < 2; ++side)
    if (SidesFor(localPm, side)) FarWithin(sides_[side], position, localPm, distLimit, within);
  return within.info;
}

}  // namespace game
