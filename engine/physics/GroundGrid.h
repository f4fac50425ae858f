#pragma once
// Internal to engine/physics: the broad phase.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "engine/physics/RadixSort.h"
#include "engine/physics/WorldShape.h"

namespace engine::physics_detail {

// What the step keeps of a collider, shape included, and the exact pair tests read.
// Its bounds are kept in its GridBox.
struct GridItem {
  uint32_t layerBit, collideMask;
  int32_t body;  // -1: none
  uint32_t slot;
  uint32_t uid;  // 0: free slot; new for every registration, so a re-enable is a new pair
  uint32_t flags;
  WorldShape shape;
};

// What the grid keeps of a collider: its bounds and what decides whether two may meet, in half a
// cache line. The pair loop tests these alone; the shapes are read only for pairs that pass.
struct alignas(32) GridBox {
  float minx, maxx, minz, maxz, miny, maxy;
  int32_t body;  // -1: none
  uint8_t layer, flags;
  uint16_t live = 0;  // 0: a free slot
};

struct SlotPair {
  // Left unset: the pair loop makes room for every candidate and keeps only those that pass.
  SlotPair() {}
  SlotPair(uint32_t first, uint32_t second) : a(first), b(second) {}
  uint32_t a, b;
};

// A sorted item of the grid as the pair loop compares it: a GridBox with the upper edges negated,
// so that one "greater than" per lane tests either side of a pair.
struct alignas(32) WalkBox {
  float minx, negMaxx, minz, negMaxz, miny, negMaxy;
  int32_t body;  // -1: none
  uint8_t layer, flags;
  uint16_t live;
};

// A box's bounds as tests of others against it read them: touching counts, and a NaN edge keeps
// nothing apart, as the comparisons written out. All of a test in lanes: one branch on the answer
// instead of one for each edge, which is a coin toss for boxes near each other.
class BoundsProbe {
 public:
  explicit BoundsProbe(const GridBox& b) {
#ifdef __SSE2__
    // b's edges the other way round, the lower ones negated (q is apart when q.minx > b.maxx,
    // -q.maxx > -b.minx and so on); the two lanes past the heights a NaN, never below.
    const __m128 g = _mm_load_ps(&b.minx), h = _mm_load_ps(&b.miny);
    ground_ = _mm_xor_ps(_mm_shuffle_ps(g, g, _MM_SHUFFLE(2, 3, 0, 1)), Upper());
    height_ = _mm_or_ps(_mm_xor_ps(_mm_shuffle_ps(h, h, _MM_SHUFFLE(3, 2, 0, 1)), Upper()),
                        _mm_castsi128_ps(_mm_set_epi32(-1, -1, 0, 0)));
#else
    b_ = b;
#endif
  }
  // A sorted item of the grid.
  bool Touches(const WalkBox& q) const {
#ifdef __SSE2__
    return Within(_mm_load_ps(&q.minx), _mm_load_ps(&q.miny));
#else
    return Within(q.minx, -q.negMaxx, q.minz, -q.negMaxz, q.miny, -q.negMaxy);
#endif
  }
  bool Touches(const GridBox& q) const {
#ifdef __SSE2__
    return Within(_mm_xor_ps(_mm_load_ps(&q.minx), Upper()), _mm_xor_ps(_mm_load_ps(&q.miny), Upper()));
#else
    return Within(q.minx, q.maxx, q.minz, q.maxz, q.miny, q.maxy);
#endif
  }

 private:
#ifdef __SSE2__
  // The sign bits of lanes 1 and 3: the upper edges, as a box lies.
  static __m128 Upper() {
    return _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, 0, INT32_MIN, 0));
  }
  // q's edges with the upper ones negated.
  bool Within(__m128 ground, __m128 height) const {
    return _mm_movemask_ps(_mm_or_ps(_mm_cmpgt_ps(ground, ground_), _mm_cmpgt_ps(height, height_))) == 0;
  }
  __m128 ground_, height_;
#else
  bool Within(float minx, float maxx, float minz, float maxz, float miny, float maxy) const {
    return !(minx > b_.maxx || b_.minx > maxx || minz > b_.maxz || b_.minz > maxz || miny > b_.maxy ||
             b_.miny > maxy);
  }
  GridBox b_;
#endif
};

// A uniform grid over the ground plane (x, z), sorted again every step: units and weapons all move
// every step, so sorting them is cheaper than keeping a tree up to date. Most stay in their cell
// from one step to the next, though, so only those that changed cell are sorted and merged into
// last step's order, which gives the order a sort from scratch would (see MergeMoved()).
//
// Each item sits in the one cell of its bounds' lower corner; cells are at least as wide as any
// item in them, so two items can only overlap when their cells are neighbours. Items are sorted by
// cell, row by row, so the pair loop walks the array with two cursors (this row and the next)
// instead of looking neighbour cells up, which at army scale means reads all over memory. Only
// occupied cells take memory, so the field needs no fixed extent. Items wider than a cell are
// refused (the caller keeps them apart).
//
// Items are known by slot: the caller keeps a box for every slot and the grid copies only those,
// so what queries and the pair loop read of a collider's shape stays with the caller.
class GroundGrid {
 public:
  void Begin(float cellSize, size_t expectedItems);
  // The ground extent of what AddLive() was given, refused items included.
  struct Extent {
    float minx, minz, maxx, maxz;
  };
  // Adds every live box of `boxes` (by slot, `count` of them), in slot order: items of one cell
  // keep it. The slots of those too wide for a cell go to `refused`, in the same order. Once
  // between Begin() and Finish(): the slots are the whole field, what is left out is gone.
  Extent AddLive(const GridBox* boxes, size_t count, std::vector<uint32_t>& refused);
  // `boxes` by slot, as given to AddLive().
  void Finish(const GridBox* boxes);

  float cellSize() const { return cell_; }
  int CellOf(float v) const { return CellAt(v, inv_); }

  // Appends to `out` every pair of items in the same or neighbouring cells whose bounds touch,
  // each pair once, in a fixed order for a given sequence of additions. Left out: parts of one
  // body, pairs whose layers do not meet (`layerRows[a.layer]` against b's layer), pairs where
  // neither item has a flag of `anyFlags`.
  void FindPairs(uint32_t anyFlags, const uint32_t* layerRows, std::vector<SlotPair>& out) const;

  // Items that may overlap a ground rectangle (each once). f(uint32_t slot).
  template <class F>
  void ForEachNear(float minx, float minz, float maxx, float maxz, F&& f) const {
    // An item reaching into a cell may sit in the cell before it on either axis.
    ForEachInCells(CellOf(minx) - 1, CellOf(minz) - 1, CellOf(maxx), CellOf(maxz), f);
  }

  // Of the items ForEachNear() finds for `b`'s ground rectangle, those whose bounds touch b's, in
  // the same order. f(uint32_t slot).
  template <class F>
  void ForEachTouching(const GridBox& b, F&& f) const {
    const BoundsProbe p(b);
    const WalkBox* const box = boxes_.data();
    ForEachIndexInCells(CellOf(b.minx) - 1, CellOf(b.minz) - 1, CellOf(b.maxx), CellOf(b.maxz),
                        [&](size_t i) {
                          if (p.Touches(box[i])) f(slots_[i]);
                        });
  }

  // Items whose lower corner is in the cells [x0, x1] x [z0, z1]. f(uint32_t slot).
  template <class F>
  void ForEachInCells(int x0, int z0, int x1, int z1, F&& f) const {
    ForEachIndexInCells(x0, z0, x1, z1, [&](size_t i) { f(slots_[i]); });
  }

 private:
  // The same by place in the sorted lists. f(size_t).
  template <class F>
  void ForEachIndexInCells(int x0, int z0, int x1, int z1, F&& f) const {
    if (slots_.empty()) return;
    if (x0 < minCx_) x0 = minCx_;
    if (z0 < minCz_) z0 = minCz_;
    if (x1 > maxCx_) x1 = maxCx_;
    if (z1 > maxCz_) z1 = maxCz_;
    if (x0 > x1 || z0 > z1) return;
    for (int z = z0; z <= z1; ++z) {
      const uint64_t last = Key(x1, z);
      if (dense_) {
        // Where each cell starts is known: no search.
        for (size_t i = start_[Key(x0, z)], end = start_[last + 1]; i < end; ++i) f(i);
        continue;
      }
      for (size_t i = LowerBound(Key(x0, z)); i < keys_.size() && keys_[i] <= last; ++i) f(i);
    }
  }

  static constexpr float kFar = 1e9f;
  // Fewer expected items than this: every step sorts them all (see Begin()).
  static constexpr size_t kMergeFrom = 1024;
  // The cell of `v` with cells 1 / `inv` wide.
  static int CellAt(float v, float inv) {
    float s = v * inv;
    // Far-off (or broken) coordinates share the outermost cells instead of overflowing.
    if (!(s > -kFar)) s = -kFar;
    if (s > kFar) s = kFar;
    const int i = static_cast<int>(s);
    return i - (s < static_cast<float>(i));
  }
  uint64_t Key(int cx, int cz) const {
    return static_cast<uint64_t>(static_cast<int64_t>(cz) - minCz_) * width_ +
           static_cast<uint64_t>(static_cast<int64_t>(cx) - minCx_ + 1);
  }
  size_t LowerBound(uint64_t key) const;
  void SortAll(const GridBox* boxes, uint64_t maxKey);
  void MergeMoved(const GridBox* boxes, uint64_t maxKey);

  float cell_ = 2, inv_ = 0.5f;
  int minCx_ = 0, minCz_ = 0, maxCx_ = -1, maxCz_ = -1;
  uint64_t width_ = 3;  // cells in a row, with one spare on either side
  // Each added item's slot and, until Finish() turns it into the cell key, its cell packed: all
  // of them, or when last step's order is kept, only those that are new to their cell.
  std::vector<KeyIndex> recs_, spare_;
  // Every slot's cell as last added, packed (kNoCell: not in the grid), when tracked.
  std::vector<uint64_t> cellOf_;
  // By slot: still in the cell it was in at the last Finish().
  std::vector<uint8_t> stay_;
  // The slots AddLive() was given, and how many of them are in a cell.
  size_t slotCount_ = 0, items_ = 0, lastSlotCount_ = 0;
  // Whether last step's order is there to merge into, and the frame its keys were made in.
  bool ordered_ = false, merge_ = false, lastDense_ = false;
  // Whether cellOf_ and stay_ are kept up to date this step and were at the last.
  bool track_ = false, lastTracked_ = false;
  int lastMinCx_ = 0, lastMinCz_ = 0, lastMaxCx_ = -1, lastMaxCz_ = -1;
  uint64_t lastWidth_ = 3;
  // Last step's keys_ and slots_ while the merge reads them.
  std::vector<uint64_t> lastKeys_;
  std::vector<uint32_t> lastSlots_;
  // When the occupied extent is not much larger than the item count: the first sorted item of
  // every cell key (and past the last row), after Finish() at start_[key].
  bool dense_ = false;
  std::vector<uint32_t> start_;
  static void ToWalk(const GridBox& b, WalkBox& w);
  // Sorted by cell: keys_ (row-major cell index within the padded extent), boxes_ and slots_.
  std::vector<uint64_t> keys_;
  std::vector<WalkBox> boxes_;
  std::vector<uint32_t> slots_;
};

}  // namespace engine::physics_detail
