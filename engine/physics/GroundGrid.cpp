#include "engine/physics/GroundGrid.h"

#include <algorithm>

namespace engine::physics_detail {

void GroundGrid::Begin(float cellSize, size_t expectedItems) {
  cell_ = cellSize;
  inv_ = 1.0f / cellSize;
  entries_.clear();
  entries_.reserve(expectedItems * 2);
}

bool GroundGrid::Add(uint32_t item, float minx, float minz, float maxx, float maxz) {
  const int x0 = CellOf(minx), x1 = CellOf(maxx), z0 = CellOf(minz), z1 = CellOf(maxz);
  if (static_cast<int64_t>(x1 - x0 + 1) * (z1 - z0 + 1) > kMaxCells) return false;
  for (int x = x0; x <= x1; ++x)
    for (int z = z0; z <= z1; ++z) entries_.push_back({item, x, z, x0, z0});
  return true;
}

void GroundGrid::Finish() {
  size_t buckets = 1024;
  while (buckets < entries_.size()) buckets *= 2;
  mask_ = buckets - 1;
  start_.assign(buckets + 1, 0);
  bucketOf_.resize(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) {
    const auto b = static_cast<uint32_t>(Bucket(entries_[i].cx, entries_[i].cz));
    bucketOf_[i] = b;
    ++start_[b + 1];
  }
  for (size_t b = 0; b < buckets; ++b) start_[b + 1] += start_[b];
  sorted_.resize(entries_.size());
  // Stable scatter: within a bucket, entries keep the order they were added in.
  std::vector<uint32_t>& cursor = bucketOf_;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const uint32_t b = cursor[i];
    sorted_[start_[b]++] = entries_[i];
  }
  // The scatter advanced every start to the next bucket's start; shift back.
  for (size_t b = buckets; b > 0; --b) start_[b] = start_[b - 1];
  start_[0] = 0;
}

}  // namespace engine::physics_detail
