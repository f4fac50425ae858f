#pragma once
// Internal to engine/physics: the broad phase.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/physics/RadixSort.h"
#include "engine/physics/WorldShape.h"

namespace engine::physics_detail {

// What the pair loop needs of a collider, shape included, copied into the grid so that the loop
// reads memory in order.
struct GridItem {
  float minx, miny, minz, maxx, maxy, maxz;
  uint32_t layerBit, collideMask;
  int32_t body;  // -1: none
  uint32_t slot;
  uint32_t uid;  // 0: free slot; new for every registration, so a re-enable is a new pair
  uint32_t flags;
  WorldShape shape;
};

// A uniform grid over the ground plane (x, z), rebuilt from scratch every step: units and weapons
// all move every step, so sorting them again is cheaper than keeping a tree up to date.
//
// Each item sits in the one cell of its bounds' lower corner; cells are at least as wide as any
// item in them, so two items can only overlap when their cells are neighbours. Items are sorted by
// cell, row by row, so the pair loop walks the array with two cursors (this row and the next)
// instead of looking neighbour cells up, which at army scale means reads all over memory. Only
// occupied cells take memory, so the field needs no fixed extent. Items wider than a cell are
// refused (the caller keeps them apart).
class GroundGrid {
 public:
  void Begin(float cellSize, size_t expectedItems);
  // The item is read again by Finish() (it must stay put until then).
  bool Add(const GridItem& item);
  void Finish();

  float cellSize() const { return cell_; }
  int CellOf(float v) const {
    float s = v * inv_;
    // Far-off (or broken) coordinates share the outermost cells instead of overflowing.
    if (!(s > -kFar)) s = -kFar;
    if (s > kFar) s = kFar;
    const int i = static_cast<int>(s);
    return i - (s < static_cast<float>(i));
  }

  // Every pair of items in the same or neighbouring cells whose bounds touch, each pair once, in a
  // fixed order for a given sequence of additions. Left out: parts of one body, pairs whose layers
  // do not meet (a.collideMask against b.layerBit), pairs where neither item has a flag of
  // `anyFlags`. f(const GridItem&, const GridItem&).
  template <class F>
  void ForEachPair(uint32_t anyFlags, F&& f) const {
    const size_t n = keys_.size();
    const uint64_t* key = keys_.data();
    const Flat* flat = flat_.data();
    size_t up = 0;
    const uint32_t* start = dense_ ? start_.data() : nullptr;
    for (size_t i = 0; i < n;) {
      const uint64_t k = key[i];
      size_t j, re, ue;
      if (start) {
        // Every cell's first item is known: the neighbours are looked up, not searched for.
        j = start[k + 1];
        re = start[k + 2];
        up = start[k + width_ - 1];
        ue = start[k + width_ + 2];
      } else {
        j = i + 1;
        while (j < n && key[j] == k) ++j;
        re = j;  // the cell to the right: [j, re)
        while (re < n && key[re] == k + 1) ++re;
        // The three cells of the next row touching this one: [up, ue). Rows are padded by a cell
        // on both sides, so these never wrap into another row.
        const uint64_t lo = k + width_ - 1, hi = k + width_ + 1;
        if (up < re) up = re;
        while (up < n && key[up] < lo) ++up;
        ue = up;
        while (ue < n && key[ue] <= hi) ++ue;
      }
      // The items a pair is tested on are read from two places, this row and the next, a few
      // cells ahead: ask for both early.
      if (re + kAhead < n) Prefetch(&sorted_[re + kAhead]);
      if (ue + kAhead < n) Prefetch(&sorted_[ue + kAhead]);
      for (size_t a = i; a < j; ++a) {
        const Flat p = flat[a];
        auto visit = [&](size_t b) {
          const Flat& q = flat[b];
          // All the tests at once: one hard-to-guess branch instead of several.
          const bool meet = !(p.minx > q.maxx) & !(q.minx > p.maxx) & !(p.minz > q.maxz) &
                            !(q.minz > p.maxz) & !(p.miny > q.maxy) & !(q.miny > p.maxy) &
                            !((p.body >= 0) & (p.body == q.body)) & ((p.collideMask & q.layerBit) != 0) &
                            (((p.flags | q.flags) & anyFlags) != 0);
          if (meet) f(sorted_[a], sorted_[b]);
        };
        for (size_t b = a + 1; b < re; ++b) visit(b);
        for (size_t b = up; b < ue; ++b) visit(b);
      }
      i = j;
    }
  }

  // Items that may overlap a ground rectangle (each once). f(const GridItem&).
  template <class F>
  void ForEachNear(float minx, float minz, float maxx, float maxz, F&& f) const {
    // An item reaching into a cell may sit in the cell before it on either axis.
    ForEachInCells(CellOf(minx) - 1, CellOf(minz) - 1, CellOf(maxx), CellOf(maxz), f);
  }

  // Items whose lower corner is in the cells [x0, x1] x [z0, z1]. f(const GridItem&).
  template <class F>
  void ForEachInCells(int x0, int z0, int x1, int z1, F&& f) const {
    if (sorted_.empty()) return;
    if (x0 < minCx_) x0 = minCx_;
    if (z0 < minCz_) z0 = minCz_;
    if (x1 > maxCx_) x1 = maxCx_;
    if (z1 > maxCz_) z1 = maxCz_;
    if (x0 > x1 || z0 > z1) return;
    for (int z = z0; z <= z1; ++z) {
      const uint64_t last = Key(x1, z);
      for (size_t i = LowerBound(Key(x0, z)); i < keys_.size() && keys_[i] <= last; ++i) f(sorted_[i]);
    }
  }

 private:
  static constexpr float kFar = 1e9f;
  static constexpr size_t kAhead = 6;
  static void Prefetch(const GridItem* item) {
    __builtin_prefetch(item);
    __builtin_prefetch(reinterpret_cast<const char*>(item) + sizeof(GridItem) - 1);
  }
  // What the pair loop tests of an item, apart from the rest so that it reads little.
  struct Flat {
    float minx, maxx, minz, maxz, miny, maxy;
    int32_t body;
    uint32_t layerBit, collideMask, flags;
  };
  uint64_t Key(int cx, int cz) const {
    return static_cast<uint64_t>(static_cast<int64_t>(cz) - minCz_) * width_ +
           static_cast<uint64_t>(static_cast<int64_t>(cx) - minCx_ + 1);
  }
  size_t LowerBound(uint64_t key) const;

  float cell_ = 2, inv_ = 0.5f;
  int minCx_ = 0, minCz_ = 0, maxCx_ = -1, maxCz_ = -1;
  uint64_t width_ = 3;                  // cells in a row, with one spare on either side
  std::vector<const GridItem*> items_;  // as added
  std::vector<int32_t> cells_;          // cx, cz of each added item
  std::vector<KeyIndex> recs_, spare_;
  // When the occupied extent is not much larger than the item count: the first sorted item of
  // every cell key (and past the last row).
  bool dense_ = false;
  std::vector<uint32_t> start_;
  // Sorted by cell: keys_ (row-major cell index within the padded extent), flat_ and sorted_.
  std::vector<uint64_t> keys_;
  std::vector<Flat> flat_;
  std::vector<GridItem> sorted_;
};

}  // namespace engine::physics_detail
