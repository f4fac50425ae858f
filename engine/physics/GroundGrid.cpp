#include "engine/physics/GroundGrid.h"

#include <algorithm>
#include <climits>

namespace engine::physics_detail {

void GroundGrid::Begin(float cellSize, size_t expectedItems) {
  cell_ = cellSize;
  inv_ = 1.0f / cellSize;
  items_.clear();
  cells_.clear();
  // Room beyond this step's count, so that a few colliders more next time need no new storage.
  const size_t room = expectedItems + expectedItems / 4 + 16;
  if (items_.capacity() < room) {
    for (auto* v : {&recs_, &spare_}) v->reserve(room);
    items_.reserve(room);
    cells_.reserve(room * 2);
    keys_.reserve(room);
    flat_.reserve(room);
    sorted_.reserve(room);
  }
  minCx_ = minCz_ = INT_MAX;
  maxCx_ = maxCz_ = INT_MIN;
}

bool GroundGrid::Add(const GridItem& item) {
  if (item.maxx - item.minx > cell_ || item.maxz - item.minz > cell_) return false;
  const int cx = CellOf(item.minx), cz = CellOf(item.minz);
  minCx_ = std::min(minCx_, cx);
  maxCx_ = std::max(maxCx_, cx);
  minCz_ = std::min(minCz_, cz);
  maxCz_ = std::max(maxCz_, cz);
  items_.push_back(&item);
  cells_.push_back(cx);
  cells_.push_back(cz);
  return true;
}

void GroundGrid::Finish() {
  const size_t n = items_.size();
  keys_.resize(n);
  flat_.resize(n);
  sorted_.resize(n);
  if (n == 0) {
    dense_ = false;
    maxCx_ = maxCz_ = -1;
    minCx_ = minCz_ = 0;
    return;
  }
  width_ = static_cast<uint64_t>(static_cast<int64_t>(maxCx_) - minCx_) + 3;
  recs_.resize(n);
  uint64_t maxKey = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint64_t k = Key(cells_[2 * i], cells_[2 * i + 1]);
    recs_[i] = {k, static_cast<uint32_t>(i)};
    maxKey = std::max(maxKey, k);
  }
  // Stable, so items of one cell keep the order they were added in; two passes for a battlefield.
  RadixSort(recs_, spare_, maxKey);
  // On a crowded field, where each cell starts, so that the pair loop looks neighbours up.
  dense_ = maxKey < 4 * n + 1024;
  if (dense_) {
    const size_t cells = static_cast<size_t>(maxKey) + width_ + 4;
    if (start_.capacity() < cells) start_.reserve(cells + cells / 2);
    start_.assign(cells, static_cast<uint32_t>(n));
    // Without branches: the last write to a cell is its first item; an empty cell starts where
    // the next occupied one does.
    for (size_t i = n; i-- > 0;) start_[recs_[i].key] = static_cast<uint32_t>(i);
    for (size_t c = cells - 1; c-- > 0;) start_[c] = std::min(start_[c], start_[c + 1]);
  }
  // The gather reads the items in cell order, all over their array: ask for them ahead.
  constexpr size_t kAhead = 16;
  for (size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) {
      const char* ahead = reinterpret_cast<const char*>(items_[recs_[i + kAhead].index]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + sizeof(GridItem) - 1);
    }
    const GridItem& it = *items_[recs_[i].index];
    keys_[i] = recs_[i].key;
    flat_[i] = {it.minx, it.maxx, it.minz,     it.maxz,        it.miny,
                it.maxy, it.body, it.layerBit, it.collideMask, it.flags};
    sorted_[i] = it;
  }
}

size_t GroundGrid::LowerBound(uint64_t key) const {
  return static_cast<size_t>(std::lower_bound(keys_.begin(), keys_.end(), key) - keys_.begin());
}

}  // namespace engine::physics_detail
