#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {
class HandleTable;
class Transform;
template <class T>
class Ref;
}  // namespace engine

namespace game {

class BotInfo;
class BotRegistry;
class PlayerMovement;

// The controller's target searches through a k-d tree per side, giving exactly what the linear scans
// over the registry give (same distances, ties to the entry added first). Built from the units'
// positions at one moment; deaths, take-offs and landings after that are seen at query time, so only
// ground units' movement needs a rebuild (the controller refreshes it once per step).
class TargetIndex {
 public:
  void Build(const BotRegistry& bots);
  // The units' present positions in the tree built last, its boxes fitted to them again without a new
  // split; a full build instead when that tree cannot hold everyone it must (another registry, one
  // of another size or with other records, a unit alive that was not in it) or after kRefits
  // refreshes in a row, since moving units loosen the boxes. Answers are the same either way.
  void Refresh(const BotRegistry& bots);
  static constexpr uint32_t kRefits = 8;

  // Nearest living ground enemy of localPm (of anyone when null); with none, the last airborne one
  // in registry order; else null.
  BotInfo* Nearest(const engine::Vec3& position, const PlayerMovement* localPm) const;
  // Nearest living ground enemy strictly beyond distLimit, else the farthest within it, else null.
  BotInfo* NearestBeyond(const engine::Vec3& position, const PlayerMovement* localPm, float distLimit) const;

 private:
  struct Entry {
    engine::Vec3 p;
    uint32_t order;  // place in the registry
    BotInfo* info;
  };
  struct Node {
    engine::Vec3 lo, hi;
    uint32_t begin, end;  // entries covered
    int32_t left = -1, right = -1;
  };
  struct Side {
    std::vector<Entry> entries;
    std::vector<Node> nodes;
    std::vector<Entry> aside;  // airborne when built: not in the tree, checked one by one
  };
  struct Best {
    float d;
    uint32_t order;
    BotInfo* info = nullptr;
  };

  int32_t BuildNode(Side& s, uint32_t begin, uint32_t end);
  void ReadRegistry(const BotRegistry& bots);
  static void FitBoxes(Side& s);
  void Nearest(const Side& s, const engine::Vec3& q, const PlayerMovement* localPm, Best& best) const;
  void Beyond(const Side& s, const engine::Vec3& q, const PlayerMovement* localPm, float limit,
              Best& best) const;
  void FarWithin(const Side& s, const engine::Vec3& q, const PlayerMovement* localPm, float limit,
                 Best& best) const;
  bool SidesFor(const PlayerMovement* localPm, int side) const;

  // One registry entry as resolved by the first pass of a build.
  struct Seen {
    BotInfo* info = nullptr;
    const PlayerMovement* pm = nullptr;
    const engine::Transform* tr = nullptr;
  };

  // Where each registry entry went in the last full build: side and place in its entries, or aside
  // (airborne then), or nowhere (dead, without a behaviour or a placement).
  static constexpr uint32_t kNowhere = ~0u, kAside = 1u << 31, kPlayerSide = 1u << 30;
  std::vector<uint32_t> where_;
  std::vector<uint32_t> nowhere_;  // the registry entries left out of the last full build
  // Refresh of a short registry: false when a full build is due instead.
  bool RefitShort(const std::vector<BotInfo*>& all);

  // What each registry entry's handles resolved to, with the handles as they were. While nothing in
  // the world has been unregistered since, the same handle gives the same answer without its slot
  // being read (a wait on memory for every unit, every step). Emptied whenever that may not hold.
  struct Known {
    const engine::Transform* tr = nullptr;
    const PlayerMovement* pm = nullptr;
    uint32_t trSlot = 0, trGeneration = 0;  // generation 0: nothing known (a live handle's is 1 or more)
    uint32_t pmSlot = 0, pmGeneration = 0;
  };
  void BeginPass(const BotRegistry& bots);
  void EndPass();
  template <class T>
  const T* Resolve(const engine::Ref<T>& ref, const T*& known, uint32_t& slot, uint32_t& generation);
  std::vector<Known> known_;
  const BotRegistry* knownBots_ = nullptr;
  const engine::HandleTable* knownTable_ = nullptr;
  uint64_t knownUnregistrations_ = 0;

  const BotRegistry* bots_ = nullptr;
  std::vector<Seen> seen_;
  uint32_t refits_ = 0;  // refreshes since the last full build
  Side sides_[2];        // [0] enemy side units, [1] player side units
  mutable std::vector<int32_t> stack_;
  // Set when a search for a side's enemies went through the whole registry and met none alive. Until
  // the next build or refresh the answer stays null: within a step units only fall, take off or land,
  // and none comes back. Indexed by the asker's side.
  mutable bool noneLeft_[2] = {false, false};
};

}  // namespace game
