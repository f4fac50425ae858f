#include "engine/physics/GroundGrid.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace engine::physics_detail {

// The pair loop reads a box's ground edges as four floats in a row and its heights as two.
static_assert(offsetof(GridBox, maxx) == offsetof(GridBox, minx) + 4 &&
              offsetof(GridBox, minz) == offsetof(GridBox, minx) + 8 &&
              offsetof(GridBox, maxz) == offsetof(GridBox, minx) + 12 &&
              offsetof(GridBox, maxy) == offsetof(GridBox, miny) + 4);

void GroundGrid::ToWalk(const GridBox& b, WalkBox& w) {
  // Copied as it is, the upper edges' signs flipped: the pair loop reads a sorted item's ground
  // edges as one register and its heights (with what follows them) as another.
  static_assert(sizeof(WalkBox) == sizeof(GridBox) && offsetof(WalkBox, miny) == offsetof(GridBox, miny) &&
                offsetof(WalkBox, body) == offsetof(GridBox, body) && offsetof(WalkBox, miny) == 16 &&
                offsetof(WalkBox, layer) == offsetof(GridBox, layer) &&
                offsetof(WalkBox, flags) == offsetof(GridBox, flags));
#ifdef __SSE2__
  const __m128 ground = _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, 0, INT32_MIN, 0));
  const __m128 height = _mm_castsi128_ps(_mm_set_epi32(0, 0, INT32_MIN, 0));
  _mm_store_ps(&w.minx, _mm_xor_ps(_mm_load_ps(&b.minx), ground));
  _mm_store_ps(&w.miny, _mm_xor_ps(_mm_load_ps(&b.miny), height));
#else
  w.minx = b.minx, w.negMaxx = -b.maxx, w.minz = b.minz, w.negMaxz = -b.maxz;
  w.miny = b.miny, w.negMaxy = -b.maxy;
  w.body = b.body, w.layer = b.layer, w.flags = b.flags, w.live = b.live;
#endif
}

void GroundGrid::Begin(float cellSize, size_t expectedItems) {
  cell_ = cellSize;
  inv_ = 1.0f / cellSize;
  recs_.clear();
  // Room beyond this step's count, so that a few colliders more next time need no new storage,
  // and half as much again when a list is short: a battle that keeps growing (arrows, cannonballs)
  // would otherwise go to the heap every few steps. Each list on its own: the sort and the merge
  // swap some of them with their spares.
  const size_t room = expectedItems + expectedItems / 4 + 16;
  auto keepRoom = [room](auto& v) {
    if (v.capacity() < room) v.reserve(room + room / 2);
  };
  keepRoom(recs_);
  keepRoom(spare_);
  keepRoom(keys_);
  keepRoom(lastKeys_);
  keepRoom(boxes_);
  keepRoom(slots_);
  keepRoom(lastSlots_);
  // Last step's order is merged into only if a Finish() made it, and only on a field large
  // enough to gain by it: with a few hundred items all in the nearest cache, the cell by cell
  // count places them faster than the merge does even when hardly any changed cell. Each slot's
  // cell, by which the merge tells the items that moved, is kept only on such a field, and it
  // must have been kept at the last step too.
  lastTracked_ = track_;
  track_ = expectedItems >= kMergeFrom;
  merge_ = ordered_ && lastTracked_ && track_;
  ordered_ = false;
  lastSlotCount_ = slotCount_;
  slotCount_ = items_ = 0;
  lastMinCx_ = minCx_, lastMinCz_ = minCz_, lastMaxCx_ = maxCx_, lastMaxCz_ = maxCz_;
  lastWidth_ = width_;
  lastDense_ = dense_;
  minCx_ = minCz_ = INT_MAX;
  maxCx_ = maxCz_ = INT_MIN;
}

namespace {
[[maybe_unused]] uint64_t PackCell(int cx, int cz) {
  return (uint64_t{static_cast<uint32_t>(cx)} << 32) | static_cast<uint32_t>(cz);
}
int CellX(uint64_t packed) {
  return static_cast<int32_t>(static_cast<uint32_t>(packed >> 32));
}
int CellZ(uint64_t packed) {
  return static_cast<int32_t>(static_cast<uint32_t>(packed));
}
#ifdef __SSE2__
// Each lane rounded down, as CellAt() does once the value is clamped.
__m128i Floor(__m128 at) {
  const __m128i whole = _mm_cvttps_epi32(at);
  return _mm_add_epi32(whole, _mm_castps_si128(_mm_cmplt_ps(at, _mm_cvtepi32_ps(whole))));
}
#endif
// Each entry of `v` made the sum of it and those before it. A small battle's field is mostly empty
// cells, and this walks all of them: eight at a time, each four summed on their own and the total
// so far added after, so that what one eight waits for from the last is a single addition.
void RunningSum(uint32_t* v, size_t n) {
  size_t c = 0;
  uint32_t sum = 0;
#ifdef __SSE2__
  auto own = [](__m128i x) {
    x = _mm_add_epi32(x, _mm_slli_si128(x, 4));
    return _mm_add_epi32(x, _mm_slli_si128(x, 8));
  };
  auto last = [](__m128i x) { return _mm_shuffle_epi32(x, _MM_SHUFFLE(3, 3, 3, 3)); };
  __m128i total = _mm_setzero_si128();
  for (; c + 8 <= n; c += 8) {
    __m128i* const at = reinterpret_cast<__m128i*>(v + c);
    const __m128i lo = own(_mm_loadu_si128(at));
    const __m128i hi = _mm_add_epi32(own(_mm_loadu_si128(at + 1)), last(lo));
    _mm_storeu_si128(at, _mm_add_epi32(lo, total));
    _mm_storeu_si128(at + 1, _mm_add_epi32(hi, total));
    total = _mm_add_epi32(total, last(hi));
  }
  sum = static_cast<uint32_t>(_mm_cvtsi128_si32(total));
#endif
  // The rest with the sum in a register: read back from the entry just written, each step would
  // wait for the store.
  for (; c < n; ++c) {
    sum += v[c];
    v[c] = sum;
  }
}

// No cell packs to this: cells are clamped well inside the int range.
constexpr uint64_t kNoCell = uint64_t{0x80000000} << 32 | 0x80000000u;
}  // namespace

GroundGrid::Extent GroundGrid::AddLive(const GridBox* boxes, size_t count, std::vector<uint32_t>& refused) {
  // Everything kept in locals: written through members, each store to a list might be to them.
  // Room for every slot, free ones too, kept from step to step. In both lists: the sort hands
  // either one back as the list of items.
  for (auto* v : {&recs_, &spare_})
    if (v->capacity() < count) v->reserve(count + count / 4);
  recs_.resize(count);
  KeyIndex* out = recs_.data();
  const bool track = track_;
  if (track) {
    if (cellOf_.size() != count) cellOf_.resize(count, kNoCell);
    // Also long enough for every slot of last step's order, those past the count gone from their
    // cell: the merge then asks any of them whether it stayed, with no test of the slot first.
    stay_.resize(std::max(count, lastSlotCount_));
    std::fill(stay_.begin() + static_cast<std::ptrdiff_t>(count), stay_.end(), uint8_t{0});
  }
  uint64_t* cellOf = cellOf_.data();
  uint8_t* stay = stay_.data();
  // When last step's order is kept, only items new to their cell are sorted.
  const bool all = !merge_;
  size_t outside = 0;
  Extent e{INFINITY, INFINITY, -INFINITY, -INFINITY};
  int minCx = minCx_, maxCx = maxCx_, minCz = minCz_, maxCz = maxCz_;
  const float cell = cell_, inv = inv_;
#ifdef __SSE2__
  // A box's ground edges in one register (minx, maxx, minz, maxz): the extent and both cells
  // worked out at once, each lane as CellAt() and std::min/max do it (a NaN lane keeps the other
  // operand, which is what the comparisons written out do).
  __m128 lo = _mm_set1_ps(INFINITY), hi = _mm_set1_ps(-INFINITY);
  const __m128 scale = _mm_set1_ps(inv);
  __m128 far = _mm_set1_ps(kFar), nearFar = _mm_set1_ps(-kFar);
  const __m128 wide = _mm_set1_ps(cell);
  // The cells' extent kept as the scaled corners, clamped: a cell only grows with its coordinate,
  // so the least and greatest cells are those of the least and greatest of these, worked out once.
  __m128 atLo = _mm_set1_ps(INFINITY), atHi = _mm_set1_ps(-INFINITY);
  // Kept in registers: left as constants, they are loaded and spread again for every item.
  __asm__("" : "+x"(far), "+x"(nearFar));
#endif
  // Cells by slot written only when tracked: a template, not a test per item.
  auto addAll = [&](auto tracked) {
    constexpr bool kTrack = decltype(tracked)::value;
    for (size_t i = 0; i < count; ++i) {
      const GridBox& box = boxes[i];
      if (!box.live) {
        if constexpr (kTrack) cellOf[i] = kNoCell, stay[i] = 0;
        ++outside;
        continue;
      }
#ifdef __SSE2__
      const __m128 ground = _mm_load_ps(&box.minx);
      lo = _mm_min_ps(ground, lo);
      hi = _mm_max_ps(ground, hi);
#else
      e.minx = std::min(e.minx, box.minx);
      e.minz = std::min(e.minz, box.minz);
      e.maxx = std::max(e.maxx, box.maxx);
      e.maxz = std::max(e.maxz, box.maxz);
#endif
      const uint32_t slot = static_cast<uint32_t>(i);
#ifdef __SSE2__
      // Lanes 0 and 2: maxx - minx and maxz - minz, as the scalar differences.
      const __m128 span = _mm_sub_ps(_mm_shuffle_ps(ground, ground, _MM_SHUFFLE(3, 3, 1, 1)), ground);
      const bool tooWide = (_mm_movemask_ps(_mm_cmpgt_ps(span, wide)) & 5) != 0;
#else
      const bool tooWide = box.maxx - box.minx > cell || box.maxz - box.minz > cell;
#endif
      if (tooWide) {
        refused.push_back(slot);
        if constexpr (kTrack) cellOf[i] = kNoCell, stay[i] = 0;
        ++outside;
        continue;
      }
#ifdef __SSE2__
      const __m128 at = _mm_min_ps(_mm_max_ps(_mm_mul_ps(ground, scale), nearFar), far);
      atLo = _mm_min_ps(atLo, at);
      atHi = _mm_max_ps(atHi, at);
      // The two cells side by side, z low and x high, as PackCell() has them.
      uint64_t packed;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(&packed),
                       _mm_shuffle_epi32(Floor(at), _MM_SHUFFLE(3, 1, 0, 2)));
#else
      const int cx = CellAt(box.minx, inv), cz = CellAt(box.minz, inv);
      minCx = std::min(minCx, cx);
      maxCx = std::max(maxCx, cx);
      minCz = std::min(minCz, cz);
      maxCz = std::max(maxCz, cz);
      const uint64_t packed = PackCell(cx, cz);
#endif
      bool moved = true;
      if constexpr (kTrack) {
        moved = cellOf[i] != packed;
        cellOf[i] = packed;
        stay[i] = !moved;
      }
      // Written either way and kept or not: the list is where the loop is, and nothing waits on it.
      *out = {packed, slot};
      out += all | moved;
    }
  };
  if (track)
    addAll(std::true_type{});
  else
    addAll(std::false_type{});
#ifdef __SSE2__
  alignas(16) float low[4], high[4];
  _mm_store_ps(low, lo);
  _mm_store_ps(high, hi);
  e = {low[0], low[2], high[1], high[3]};
  if (count > outside) {
    // No lane is a NaN: the clamp made those the lowest cell.
    const __m128i least = Floor(atLo), most = Floor(atHi);
    minCx = std::min(minCx, _mm_cvtsi128_si32(least));
    minCz = std::min(minCz, _mm_cvtsi128_si32(_mm_srli_si128(least, 8)));
    maxCx = std::max(maxCx, _mm_cvtsi128_si32(most));
    maxCz = std::max(maxCz, _mm_cvtsi128_si32(_mm_srli_si128(most, 8)));
  }
#endif
  recs_.resize(static_cast<size_t>(out - recs_.data()));
  minCx_ = minCx, maxCx_ = maxCx, minCz_ = minCz, maxCz_ = maxCz;
  slotCount_ = count;
  items_ = count - outside;
  return e;
}

void GroundGrid::Finish(const GridBox* boxes) {
  const size_t n = items_;
  ordered_ = true;
  if (n == 0) {
    keys_.clear();
    boxes_.clear();
    slots_.clear();
    dense_ = false;
    maxCx_ = maxCz_ = -1;
    minCx_ = minCz_ = 0;
    // Nothing is in a cell (nothing may have been added at all).
    cellOf_.clear();
    return;
  }
  width_ = static_cast<uint64_t>(static_cast<int64_t>(maxCx_) - minCx_) + 3;
  // The far corner's key: no item's is larger, and it is known before any item's is worked out.
  const uint64_t maxKey = Key(maxCx_, maxCz_);
  // On a crowded field, where each cell starts, so that the pair loop looks neighbours up (its
  // keys fit in 32 bits: each is placed packed with its slot). A small battle's field is counted
  // crowded even when it is four cells in five empty: walking a few thousand cells' starts costs
  // less than the searches of a sparse walk.
  dense_ = maxKey < 4 * n + 4096 && maxKey <= UINT32_MAX;
  if (dense_) {
    const size_t cells = static_cast<size_t>(maxKey) + width_ + 4;
    if (start_.capacity() < cells) start_.reserve(cells + cells / 2);
  }
  if (merge_ && (2 * recs_.size() > n || width_ != lastWidth_ || !lastDense_)) {
    // Most changed cell (the cells changed size, or a crowd came in), the rows changed length so
    // that every key is new, or last step kept no cell starts to find places by: sorting them all
    // is cheaper. They are listed again from the cells kept by slot, in slot order.
    merge_ = false;
    recs_.resize(slotCount_);
    KeyIndex* out = recs_.data();
    for (size_t s = 0; s < slotCount_; ++s) {
      *out = {cellOf_[s], static_cast<uint32_t>(s)};
      out += cellOf_[s] != kNoCell;
    }
    recs_.resize(n);
  }
  if (merge_)
    MergeMoved(boxes, maxKey);
  else
    SortAll(boxes, maxKey);
}

void GroundGrid::SortAll(const GridBox* boxes, uint64_t maxKey) {
  const size_t n = recs_.size();
  keys_.resize(n);
  boxes_.resize(n);
  slots_.resize(n);
  if (dense_) {
    // Few more cells than items: counted out cell by cell, each item goes straight to its place,
    // in the order added (so items of one cell keep it). The cell starts are the counts added up.
    const size_t cells = static_cast<size_t>(maxKey) + width_ + 4;
    start_.assign(cells, 0);
    uint32_t* start = start_.data();
    KeyIndex* rec = recs_.data();
    uint64_t* packed = keys_.data();
    uint32_t* slots = slots_.data();
    WalkBox* sorted = boxes_.data();
    // Only the key and slot go straight to their places, all over one array, packed in eight
    // bytes: boxes sent there too would each take lines more to be read and written back. The
    // boxes are then read in cell order and written one after another.
    auto place = [&](auto ahead) {
      constexpr size_t kAhead = ahead ? 16 : 0;
      // Counted two cells on and placed through the next: once every item is placed, each entry
      // has moved on to where its cell starts.
      if constexpr (ahead) {
        // The keys first, so that the counts, all over their array on a large field, are asked
        // for ahead.
        for (size_t i = 0; i < n; ++i) rec[i].key = Key(CellX(rec[i].key), CellZ(rec[i].key));
        for (size_t i = 0; i < n; ++i) {
          if (i + kAhead < n) __builtin_prefetch(&start[rec[i + kAhead].key + 2], 1);
          ++start[rec[i].key + 2];
        }
      } else {
        for (size_t i = 0; i < n; ++i) {
          const uint64_t k = Key(CellX(rec[i].key), CellZ(rec[i].key));
          rec[i].key = k;
          ++start[k + 2];
        }
      }
      RunningSum(start, cells);
      if constexpr (!ahead) {
        // Every list in the nearest cache: each item's key, slot and box straight to its place.
        for (size_t i = 0; i < n; ++i) {
          const KeyIndex r = rec[i];
          const uint32_t at = start[r.key + 1]++;
          packed[at] = r.key;
          slots[at] = r.index;
          ToWalk(boxes[r.index], sorted[at]);
        }
        return;
      }
      for (size_t i = 0; i < n; ++i) {
        if (ahead && i + kAhead < n) __builtin_prefetch(&packed[start[rec[i + kAhead].key + 1]], 1);
        const KeyIndex r = rec[i];
        packed[start[r.key + 1]++] = r.key << 32 | r.index;
      }
      for (size_t i = 0; i < n; ++i) {
        if (ahead && i + kAhead < n) __builtin_prefetch(&boxes[static_cast<uint32_t>(packed[i + kAhead])]);
        const uint32_t slot = static_cast<uint32_t>(packed[i]);
        slots[i] = slot;
        packed[i] >>= 32;
        ToWalk(boxes[slot], sorted[i]);
      }
    };
    // A small field's lists are all in the nearest cache: nothing to ask for ahead.
    if (n < kMergeFrom)
      place(std::false_type{});
    else
      place(std::true_type{});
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
    ToWalk(boxes[recs_[i].index], boxes_[i]);
  }
}

// The order is by cell (row, then column) and then by slot, whatever the keys the field's extent
// gives. An item still in last step's cell keeps its place relative to every other such item, so
// last step's order, less those that left their cell, is this step's order less those new to
// theirs; those few are sorted and merged in. With rows as long as last step's, a kept cell's key
// moves by what the frame's corner did.
//
// Each item's box is copied as it is placed, in the same pass: the boxes are asked for ahead by
// the slots of last step's order, which no choice of the merge waits on.
void GroundGrid::MergeMoved(const GridBox* boxes, uint64_t maxKey) {
  const size_t n = items_;
  for (KeyIndex& r : recs_) r.key = Key(CellX(r.key), CellZ(r.key));
  RadixSort(recs_, spare_, maxKey);
  // Each newcomer's place among last step's items, from last step's cell starts (still there):
  // where its cell starts in last step's frame, then by slot within the cell. A cell outside the
  // frame's rows comes before or after all of them; one outside its columns, in the padding
  // cell at that end of the row.
  const size_t m = recs_.size(), last = keys_.size(), slots = slotCount_;
  spare_.resize(m);
  {
    const uint32_t* lastSlot = slots_.data();
    const uint32_t* lastStart = start_.data();
    // Within a cell, by slot: cells hold a few items, so the first few are passed without a
    // branch and the loop after is for a crowded cell.
    auto place = [&](size_t at, uint32_t s) {
      size_t p = lastStart[at];
      const size_t end = lastStart[at + 1];
      for (int pass = 0; pass < 3; ++pass) p += (p < end) & (lastSlot[p < end ? p : 0] < s);
      while (p < end && lastSlot[p] < s) ++p;
      return p;
    };
    const int64_t minCz = lastMinCz_, maxCz = lastMaxCz_;
    const int64_t w = static_cast<int64_t>(lastWidth_);
    if (minCx_ == lastMinCx_) {
      // The same columns: a newcomer's key in last step's frame is its key less what the rows'
      // shift adds, below zero for a row before the frame.
      const int64_t by = static_cast<int64_t>(Key(lastMinCx_, lastMinCz_) - 1);
      const int64_t rows = (maxCz - minCz + 1) * w;
      for (size_t k = 0; k < m; ++k) {
        const int64_t at = static_cast<int64_t>(recs_[k].key) - by;
        spare_[k].key = at < 0 ? 0 : at >= rows ? last : place(static_cast<size_t>(at), recs_[k].index);
      }
    } else {
      // A cell outside the frame's rows comes before or after all of them; one outside its
      // columns, in the padding cell at that end of the row.
      const int64_t minCx = lastMinCx_, maxCx = lastMaxCx_;
      const uint64_t* cellOf = cellOf_.data();
      for (size_t k = 0; k < m; ++k) {
        const uint32_t s = recs_[k].index;
        const uint64_t c = cellOf[s];
        const int64_t cz = CellZ(c), cx = std::min(std::max<int64_t>(CellX(c), minCx - 1), maxCx + 1);
        spare_[k].key = cz < minCz   ? 0
                        : cz > maxCz ? last
                                     : place(static_cast<size_t>((cz - minCz) * w + (cx - minCx + 1)), s);
      }
    }
  }
  keys_.swap(lastKeys_);
  slots_.swap(lastSlots_);
  // One entry past the end: every item is written, the count moving on only for those kept.
  keys_.resize(n + 1);
  slots_.resize(n + 1);
  boxes_.resize(n + 1);
  uint64_t* key = keys_.data();
  uint32_t* slot = slots_.data();
  WalkBox* sorted = boxes_.data();
  const KeyIndex* moved = recs_.data();
  const KeyIndex* place = spare_.data();
  const uint64_t* lastKey = lastKeys_.data();
  const uint32_t* lastSlot = lastSlots_.data();
  const uint8_t* stay = stay_.data();
  const uint64_t by = Key(lastMinCx_, lastMinCz_) - 1;
  // The boxes are read in cell order, all over their array: asked for ahead, as the slots say.
  constexpr size_t kAhead = 16, kMovedAhead = 2;
  auto box = [boxes, slots](uint32_t s) { return &boxes[s < slots ? s : 0]; };
  size_t o = 0, i = 0;
  // Last step's items up to `end`, those still in their cell kept: written either way, the count
  // moving on only for those kept (as irregular as which items moved). A slot past this step's
  // count never stayed.
  auto keepTo = [&](size_t end) {
    for (; i < end; ++i) {
      if (i + kAhead < last) __builtin_prefetch(box(lastSlot[i + kAhead]));
      const uint32_t s = lastSlot[i];
      key[o] = lastKey[i] + by;
      slot[o] = s;
      ToWalk(*box(s), sorted[o]);
      o += stay[s];
    }
  };
  for (size_t k = 0; k < m; ++k) {
    if (k + kMovedAhead < m) __builtin_prefetch(&boxes[moved[k + kMovedAhead].index]);
    keepTo(place[k].key);
    key[o] = moved[k].key;
    slot[o] = moved[k].index;
    ToWalk(boxes[moved[k].index], sorted[o]);
    ++o;
  }
  keepTo(last);
  keys_.resize(n);
  slots_.resize(n);
  boxes_.resize(n);
  assert(o == n && "every item was in last step's order or new to its cell");
  if (dense_) {
    // Each cell's first item: the count of those before it. Each item writes its index over the
    // cells from the one after the last item's on, a fixed few at a time whatever its own cell:
    // the first item at or past a cell writes it last.
    const size_t cells = static_cast<size_t>(maxKey) + width_ + 4;
    constexpr size_t kRun = 8;
    start_.resize(cells + kRun);
    uint32_t* start = start_.data();
    size_t from = 0;
    for (size_t i = 0; i < n; ++i) {
      const uint32_t v = static_cast<uint32_t>(i);
      for (size_t c = 0; c < kRun; ++c) start[from + c] = v;
      const size_t k = static_cast<size_t>(key[i]);
      for (size_t c = from + kRun; c <= k; ++c) start[c] = v;  // a wide gap, seldom
      from = k + 1;
    }
    for (size_t c = from; c < cells; ++c) start[c] = static_cast<uint32_t>(n);
    start_.resize(cells);
  }
}

namespace {
// What the tests of one item against a run of others compare with: its edges the other way round
// from how they are stored (q is apart from p when q.minx > p.maxx, -q.maxx > -p.minx and so on),
// its body, its layer's row and its slot. Handed over by value, so that all of it stays in
// registers while the run's pairs are written.
struct Probe {
#ifdef __SSE2__
  __m128 ground, height;
#else
  float maxx, negMinx, maxz, negMinz, maxy, negMiny;
#endif
  int32_t body;
  uint32_t row, slot;
};

static_assert(sizeof(SlotPair) == 8 && offsetof(SlotPair, b) == 4);

// Writes the pair of p with every item of [from, to) and moves the count on for those that pass.
// Every candidate is written: a quarter or so pass, too many and too irregular a share for a
// branch to guess.
template <bool kOwnFlag>
size_t ScanRun(const Probe p, const WalkBox* box, const uint32_t* slot, size_t from, size_t to,
               uint32_t anyFlags, SlotPair* at, size_t count) {
  for (size_t b = from; b < to; ++b) {
    const WalkBox& q = box[b];
    // All the tests at once: one hard-to-guess branch instead of several. Negating is exact and a
    // NaN fails both ways, so each lane is the test written out.
#ifdef __SSE2__
    // The high two height lanes (q's body and layer) compare with a NaN, never true.
    const __m128 qg = _mm_load_ps(&q.minx), qy = _mm_load_ps(&q.miny);
    const bool apart =
        _mm_movemask_ps(_mm_or_ps(_mm_cmpgt_ps(qg, p.ground), _mm_cmpgt_ps(qy, p.height))) != 0;
#else
    const bool apart = (q.minx > p.maxx) | (q.negMaxx > p.negMinx) | (q.minz > p.maxz) |
                       (q.negMaxz > p.negMinz) | (q.miny > p.maxy) | (q.negMaxy > p.negMiny);
#endif
    bool meet = !apart & (q.body != p.body) & (((p.row >> q.layer) & 1) != 0);
    if constexpr (!kOwnFlag) meet &= (q.flags & anyFlags) != 0;
    // Both slots in one store, as the pair lies in memory.
    const uint64_t pair = std::endian::native == std::endian::little ? uint64_t{slot[b]} << 32 | p.slot
                                                                     : uint64_t{p.slot} << 32 | slot[b];
    std::memcpy(static_cast<void*>(&at[count]), &pair, sizeof pair);
    count += meet;
  }
  return count;
}
}  // namespace

void GroundGrid::FindPairs(uint32_t anyFlags, const uint32_t* layerRows, std::vector<SlotPair>& out) const {
  const size_t n = keys_.size();
  const uint64_t* key = keys_.data();
  const WalkBox* box = boxes_.data();
  const uint32_t* slot = slots_.data();
  size_t count = out.size();
  out.resize(out.capacity());
  SlotPair* at = out.data();
  // Kept here rather than read back through `out` and `this` for every cell.
  size_t room = out.size();
  const uint64_t width = width_;
  const uint32_t* start = start_.data();
  // Room for `most` more candidates, passing or not.
  auto makeRoom = [&](size_t most) {
    if (count + most > room) {
      out.resize(std::max(2 * room, count + most + 1024));
      at = out.data();
      room = out.size();
    }
  };
#ifdef __SSE2__
  // Kept in registers: left as constants, they are loaded and spread again for every item.
  __m128 flipAll = _mm_castsi128_ps(_mm_set1_epi32(INT32_MIN));
  __m128 blankHigh = _mm_castsi128_ps(_mm_set_epi32(-1, -1, 0, 0));
  __asm__("" : "+x"(flipAll), "+x"(blankHigh));
#endif
  // Item a against [a + 1, re) (the rest of its cell and the cell to its right) and [up, ue) (the
  // three cells of the next row touching its own).
  auto probe = [&](size_t a, size_t re, size_t up, size_t ue) {
    const WalkBox& q = box[a];
    Probe p;
    p.row = layerRows[q.layer];
    p.slot = slot[a];
    // Bodies are never below -1 (none): an item without one takes one that no item has.
    p.body = q.body >= 0 ? q.body : INT32_MIN;
#ifdef __SSE2__
    // Each pair of edges swapped and negated (by the sign bit, as negating does); the two height
    // lanes past the edges all ones, a NaN.
    const __m128 g = _mm_load_ps(&q.minx), h = _mm_load_ps(&q.miny);
    p.ground = _mm_xor_ps(_mm_shuffle_ps(g, g, _MM_SHUFFLE(2, 3, 0, 1)), flipAll);
    p.height = _mm_or_ps(_mm_xor_ps(_mm_shuffle_ps(h, h, _MM_SHUFFLE(3, 2, 0, 1)), flipAll), blankHigh);
#else
    p.maxx = -q.negMaxx, p.negMinx = -q.minx, p.maxz = -q.negMaxz, p.negMinz = -q.minz;
    p.maxy = -q.negMaxy, p.negMiny = -q.miny;
#endif
    // Nearly every item has a flag that counts (it moves, or it is a trigger): then what the
    // other one has does not matter, and the test of it is left out of the loop.
    if (q.flags & anyFlags) {
      count = ScanRun<true>(p, box, slot, a + 1, re, anyFlags, at, count);
      count = ScanRun<true>(p, box, slot, up, ue, anyFlags, at, count);
    } else {
      count = ScanRun<false>(p, box, slot, a + 1, re, anyFlags, at, count);
      count = ScanRun<false>(p, box, slot, up, ue, anyFlags, at, count);
    }
  };
  if (dense_) {
    // Every cell's first item is known: each item looks its neighbours up on its own, with no
    // loop over the items of a cell, whose end (after one item or two, as it falls) is a branch
    // to guess wrong.
    for (size_t a = 0; a < n; ++a) {
      const uint64_t k = key[a];
      const size_t re = start[k + 2], up = start[k + width - 1], ue = start[k + width + 2];
      makeRoom((re - a - 1) + (ue - up));
      probe(a, re, up, ue);
    }
    out.resize(count);
    return;
  }
  // Each search is one loop to the end of what it looks for, with what comes before counted on
  // the way: the end of every loop is a branch to guess wrong, and cells hold an item or two.
  size_t up = 0;
  for (size_t i = 0; i < n;) {
    const uint64_t k = key[i];
    // This cell, [i, j), and the one to its right, [j, re).
    size_t j = i + 1, re = i + 1;
    for (; re < n && key[re] <= k + 1; ++re) j += key[re] == k;
    // The three cells of the next row touching this one: [up, ue). Rows are padded by a cell on
    // both sides, so these never wrap into another row.
    const uint64_t lo = k + width - 1, hi = k + width + 1;
    if (up < re) up = re;
    size_t ue = up, before = 0;
    for (; ue < n && key[ue] <= hi; ++ue) before += key[ue] < lo;
    up += before;
    // Room for every candidate of this cell.
    makeRoom((j - i) * ((re - i) + (ue - up)));
    for (size_t a = i; a < j; ++a) probe(a, re, up, ue);
    i = j;
  }
  out.resize(count);
}

size_t GroundGrid::LowerBound(uint64_t key) const {
  // Halved with a choice of where to go on, not a branch: which half it is is a coin toss.
  const uint64_t* const first = keys_.data();
  const uint64_t* at = first;
  size_t n = keys_.size();
  if (n == 0) return 0;
  while (n > 1) {
    const size_t half = n / 2;
    at = at[half] < key ? at + half : at;
    n -= half;
  }
  return static_cast<size_t>(at - first) + (*at < key);
}

}  // namespace engine::physics_detail
