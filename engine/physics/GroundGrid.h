#pragma once
// Internal to engine/physics: the broad phase.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::physics_detail {

// A uniform grid over the ground plane (x, z), rebuilt from scratch every step: units and weapons
// all move every step, so rebuilding by counting sort is cheaper than updating a tree. Cells are
// hashed, so the field needs no fixed extent. Items wider than kMaxCells cells are kept aside and
// paired with everything by the caller.
class GroundGrid {
 public:
  static constexpr int kMaxCells = 64;

  void Begin(float cellSize, size_t expectedItems);
  // False when the item is too wide for the grid (the caller keeps it on its own list).
  bool Add(uint32_t item, float minx, float minz, float maxx, float maxz);
  void Finish();

  float cellSize() const { return cell_; }
  int CellOf(float v) const { return static_cast<int>(std::floor(v * inv_)); }

  // Every pair of items sharing a cell, each pair once (in the cell where their bounds' lower
  // corners meet), in a fixed order for a given set of additions.
  template <class F>
  void ForEachPair(F&& f) const {
    for (size_t b = 0; b + 1 < start_.size(); ++b) {
      const uint32_t s = start_[b], e = start_[b + 1];
      for (uint32_t i = s; i + 1 < e; ++i) {
        const Entry& p = sorted_[i];
        for (uint32_t j = i + 1; j < e; ++j) {
          const Entry& q = sorted_[j];
          if (p.cx != q.cx || p.cz != q.cz) continue;  // another cell in the same bucket
          const int ox = p.minx > q.minx ? p.minx : q.minx;
          const int oz = p.minz > q.minz ? p.minz : q.minz;
          if (ox == p.cx && oz == p.cz) f(p.item, q.item);
        }
      }
    }
  }

  // Items in one cell.
  template <class F>
  void ForEachInCell(int cx, int cz, F&& f) const {
    if (sorted_.empty()) return;
    const size_t b = Bucket(cx, cz);
    for (uint32_t i = start_[b]; i < start_[b + 1]; ++i)
      if (sorted_[i].cx == cx && sorted_[i].cz == cz) f(sorted_[i].item);
  }
  // Items in the cells under a ground rectangle; an item may come more than once.
  template <class F>
  void ForEachInRect(float minx, float minz, float maxx, float maxz, F&& f) const {
    const int x0 = CellOf(minx), x1 = CellOf(maxx), z0 = CellOf(minz), z1 = CellOf(maxz);
    if (static_cast<int64_t>(x1 - x0 + 1) * (z1 - z0 + 1) > static_cast<int64_t>(sorted_.size()) * 4) {
      for (const Entry& e : sorted_) f(e.item);  // a huge query: cheaper to look at everything
      return;
    }
    for (int x = x0; x <= x1; ++x)
      for (int z = z0; z <= z1; ++z) ForEachInCell(x, z, f);
  }

 private:
  struct Entry {
    uint32_t item;
    int32_t cx, cz;      // the cell this entry is in
    int32_t minx, minz;  // the item's lowest cell
  };
  size_t Bucket(int cx, int cz) const {
    const uint32_t h = static_cast<uint32_t>(cx) * 0x9E3779B1u ^ static_cast<uint32_t>(cz) * 0x85EBCA77u;
    return (h ^ (h >> 15)) & mask_;
  }

  float cell_ = 2, inv_ = 0.5f;
  size_t mask_ = 0;
  std::vector<Entry> entries_, sorted_;
  std::vector<uint32_t> bucketOf_;
  std::vector<uint32_t> start_;
};

}  // namespace engine::physics_detail
