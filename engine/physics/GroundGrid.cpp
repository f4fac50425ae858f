#include "engine/physics/GroundGrid.h"

#include <type_traits>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace engine::physics_detail {

// The pair loop reads a box's ground edges as four floats in a row and its heights as two.
static_assert(offsetof(GridBox, maxx) == offsetof(GridBox, minx) + 4 &&
              offsetof(GridBox, minz) == offsetof(GridBox, minx) + 8 &&
              offsetof(GridBox, maxz) == offsetof(GridBox, minx) + 12 &&
              offsetof(GridBox, maxy) == offsetof(GridBox, miny) + 4);

void GroundGrid::Begin(float cellSize, size_t expectedItems) {
  cell_ = cellSize;
  inv_ = 1.0f / cellSize;
  recs_.clear();
  // Room beyond this step's count, so that a few colliders more next time need no new storage.
  const size_t room = expectedItems + expectedItems / 4 + 16;
  if (recs_.capacity() < room) {
    for (auto* v : {&recs_, &spare_}) v->reserve(room);
    keys_.reserve(room);
    boxes_.reserve(room);
    slots_.reserve(room);
  }
  minCx_ = minCz_ = INT_MAX;
  maxCx_ = maxCz_ = INT_MIN;
}

namespace {
uint64_t PackCell(int cx, int cz) {
  return (uint64_t{static_cast<uint32_t>(cx)} << 32) | static_cast<uint32_t>(cz);
}
int CellX(uint64_t packed) {
  return static_cast<int32_t>(static_cast<uint32_t>(packed >> 32));
}
int CellZ(uint64_t packed) {
  return static_cast<int32_t>(static_cast<uint32_t>(packed));
}
}  // namespace

GroundGrid::Extent GroundGrid::AddLive(const GridBox* boxes, size_t count, std::vector<uint32_t>& refused) {
  // Everything kept in locals: written through members, each store to a list might be to them.
  const size_t first = recs_.size();
  // Room for every slot, free ones too, kept from step to step.
  if (recs_.capacity() < first + count) recs_.reserve(first + count + count / 4);
  recs_.resize(first + count);
  KeyIndex* out = recs_.data() + first;
  Extent e{INFINITY, INFINITY, -INFINITY, -INFINITY};
  int minCx = minCx_, maxCx = maxCx_, minCz = minCz_, maxCz = maxCz_;
  const float cell = cell_;
  for (size_t i = 0; i < count; ++i) {
    const GridBox& box = boxes[i];
    if (!box.live) continue;
    e.minx = std::min(e.minx, box.minx);
    e.minz = std::min(e.minz, box.minz);
    e.maxx = std::max(e.maxx, box.maxx);
    e.maxz = std::max(e.maxz, box.maxz);
    const uint32_t slot = static_cast<uint32_t>(i);
    if (box.maxx - box.minx > cell || box.maxz - box.minz > cell) {
      refused.push_back(slot);
      continue;
    }
    const int cx = CellOf(box.minx), cz = CellOf(box.minz);
    minCx = std::min(minCx, cx);
    maxCx = std::max(maxCx, cx);
    minCz = std::min(minCz, cz);
    maxCz = std::max(maxCz, cz);
    *out++ = {PackCell(cx, cz), slot};
  }
  recs_.resize(static_cast<size_t>(out - recs_.data()));
  minCx_ = minCx, maxCx_ = maxCx, minCz_ = minCz, maxCz_ = maxCz;
  return e;
}

void GroundGrid::Finish(const GridBox* boxes) {
  const size_t n = recs_.size();
  keys_.resize(n);
  boxes_.resize(n);
  slots_.resize(n);
  if (n == 0) {
    dense_ = false;
    maxCx_ = maxCz_ = -1;
    minCx_ = minCz_ = 0;
    return;
  }
  width_ = static_cast<uint64_t>(static_cast<int64_t>(maxCx_) - minCx_) + 3;
  // The far corner's key: no item's is larger, and it is known before any item's is worked out.
  const uint64_t maxKey = Key(maxCx_, maxCz_);
  // On a crowded field, where each cell starts, so that the pair loop looks neighbours up (its
  // keys fit in 32 bits: each is placed packed with its slot).
  dense_ = maxKey < 4 * n + 1024 && maxKey <= UINT32_MAX;
  if (dense_) {
    // Few more cells than items: counted out cell by cell, each item goes straight to its place,
    // in the order added (so items of one cell keep it). The cell starts are the counts added up.
    const size_t cells = static_cast<size_t>(maxKey) + width_ + 4;
    if (start_.capacity() < cells) start_.reserve(cells + cells / 2);
    start_.assign(cells, 0);
    uint32_t* start = start_.data();
    // Counted two cells on and placed through the next: once every item is placed, each entry
    // has moved on to where its cell starts. The keys first, so that the counts, all over their
    // array on a large field, are asked for ahead.
    for (size_t i = 0; i < n; ++i) recs_[i].key = Key(CellX(recs_[i].key), CellZ(recs_[i].key));
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < n; ++i) {
      if (i + kAhead < n) __builtin_prefetch(&start[recs_[i + kAhead].key + 2], 1);
      ++start[recs_[i].key + 2];
    }
    // The running sum in a register: read back from the entry just written, each step would wait
    // for the store.
    uint32_t sum = 0;
    for (size_t c = 0; c < cells; ++c) {
      sum += start[c];
      start[c] = sum;
    }
    // Only the key and slot go straight to their places, all over one array, packed in eight
    // bytes: boxes sent there too would each take lines more to be read and written back. The
    // boxes are then read in cell order, asked for ahead as the slots say, and written one after
    // another.
    uint64_t* packed = keys_.data();
    for (size_t i = 0; i < n; ++i) {
      if (i + kAhead < n) __builtin_prefetch(&packed[start[recs_[i + kAhead].key + 1]], 1);
      const KeyIndex r = recs_[i];
      packed[start[r.key + 1]++] = r.key << 32 | r.index;
    }
    uint32_t* slots = slots_.data();
    GridBox* sorted = boxes_.data();
    for (size_t i = 0; i < n; ++i) {
      if (i + kAhead < n) __builtin_prefetch(&boxes[static_cast<uint32_t>(packed[i + kAhead])]);
      const uint32_t slot = static_cast<uint32_t>(packed[i]);
      slots[i] = slot;
      packed[i] >>= 32;
      sorted[i] = boxes[slot];
    }
    return;
  }
  for (size_t i = 0; i < n; ++i) recs_[i].key = Key(CellX(recs_[i].key), CellZ(recs_[i].key));
  // Stable, so items of one cell keep the order they were added in; two passes for a battlefield.
  RadixSort(recs_, spare_, maxKey);
  // The gather reads the boxes in cell order, all over their array: ask for them ahead.
  constexpr size_t kAhead = 16;
  for (size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) __builtin_prefetch(&boxes[recs_[i + kAhead].index]);
    keys_[i] = recs_[i].key;
    slots_[i] = recs_[i].index;
    boxes_[i] = boxes[recs_[i].index];
  }
}

void GroundGrid::FindPairs(uint32_t anyFlags, const uint32_t* layerRows, std::vector<SlotPair>& out) const {
  const size_t n = keys_.size();
  const uint64_t* key = keys_.data();
  const GridBox* box = boxes_.data();
  const uint32_t* slot = slots_.data();
  // Every candidate is written and the count moves on only when it passes: a quarter or so pass,
  // too many and too irregular a share for a branch to guess.
  size_t count = out.size();
  out.resize(out.capacity());
  SlotPair* at = out.data();
  // Kept here rather than read back through `out` and `this` for every cell.
  size_t room = out.size();
  const uint64_t width = width_;
  size_t up = 0;
  const uint32_t* start = dense_ ? start_.data() : nullptr;
  for (size_t i = 0; i < n;) {
    const uint64_t k = key[i];
    size_t j, re, ue;
    if (start) {
      // Every cell's first item is known: the neighbours are looked up, not searched for.
      j = start[k + 1];
      re = start[k + 2];
      up = start[k + width - 1];
      ue = start[k + width + 2];
    } else {
      j = i + 1;
      while (j < n && key[j] == k) ++j;
      re = j;  // the cell to the right: [j, re)
      while (re < n && key[re] == k + 1) ++re;
      // The three cells of the next row touching this one: [up, ue). Rows are padded by a cell
      // on both sides, so these never wrap into another row.
      const uint64_t lo = k + width - 1, hi = k + width + 1;
      if (up < re) up = re;
      while (up < n && key[up] < lo) ++up;
      ue = up;
      while (ue < n && key[ue] <= hi) ++ue;
    }
    // Room for every candidate of this cell, passing or not.
    const size_t most = (j - i) * ((re - i) + (ue - up));
    if (count + most > room) {
      out.resize(std::max(2 * room, count + most + 1024));
      at = out.data();
      room = out.size();
    }
    for (size_t a = i; a < j; ++a) {
      const GridBox p = box[a];
      const uint32_t row = layerRows[p.layer];
      const uint32_t sa = slot[a];
      // Bodies are never below -1 (none): p without one takes one that no item has.
      const int32_t pBody = p.body >= 0 ? p.body : INT32_MIN;
#ifdef __SSE2__
      // The four ground tests in one compare: (q.minx, -q.maxx, q.minz, -q.maxz) against
      // (p.maxx, -p.minx, p.maxz, -p.minz), lane by lane. Negating is exact and a NaN fails both
      // ways, so each lane is the test written out.
      const __m128 sign = _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, 0, INT32_MIN, 0));
      const __m128 pg = _mm_xor_ps(_mm_set_ps(p.minz, p.maxz, p.minx, p.maxx), sign);
      // Height the same way in the low two lanes; the high two compare 0 with a NaN, never true.
      const __m128 py = _mm_xor_ps(_mm_set_ps(NAN, NAN, p.miny, p.maxy), sign);
#endif
      // Nearly every item has a flag that counts (it moves, or it is a trigger): then what the
      // other one has does not matter, and the test of it is left out of the loop.
      auto scan = [&](auto ownFlag) {
        auto visit = [&](size_t b) {
          const GridBox& q = box[b];
          // All the tests at once: one hard-to-guess branch instead of several.
#ifdef __SSE2__
          const __m128 qg = _mm_xor_ps(_mm_loadu_ps(&q.minx), sign);
          const __m128 qy =
              _mm_xor_ps(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&q.miny))), sign);
          const bool apart = _mm_movemask_ps(_mm_or_ps(_mm_cmpgt_ps(qg, pg), _mm_cmpgt_ps(qy, py))) != 0;
#else
          const bool apart = (p.minx > q.maxx) | (q.minx > p.maxx) | (p.minz > q.maxz) | (q.minz > p.maxz) |
                             (p.miny > q.maxy) | (q.miny > p.maxy);
#endif
          bool meet = !apart & (q.body != pBody) & (((row >> q.layer) & 1) != 0);
          if constexpr (!decltype(ownFlag)::value) meet &= (q.flags & anyFlags) != 0;
          at[count].a = sa;
          at[count].b = slot[b];
          count += meet;
        };
        for (size_t b = a + 1; b < re; ++b) visit(b);
        for (size_t b = up; b < ue; ++b) visit(b);
      };
      if (p.flags & anyFlags) {
        scan(std::true_type{});
      } else {
        scan(std::false_type{});
      }
    }
    i = j;
  }
  out.resize(count);
}

size_t GroundGrid::LowerBound(uint64_t key) const {
  return static_cast<size_t>(std::lower_bound(keys_.begin(), keys_.end(), key) - keys_.begin());
}

}  // namespace engine::physics_detail
