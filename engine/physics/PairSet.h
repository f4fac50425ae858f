#pragma once
// Internal to engine/physics: the set of overlapping pairs of one step.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::physics_detail {

// Open-addressing set of non-zero 64-bit keys. Clear() keeps the storage, so a set refilled every
// step stops allocating once it has grown to the scene.
class PairSet {
 public:
  void Clear();
  // Makes room for `count` keys without rehashing (never shrinks).
  void Reserve(size_t count);
  void Insert(uint64_t key);
  bool Contains(uint64_t key) const;
  size_t size() const { return size_; }

 private:
  static size_t Slot(uint64_t key, size_t mask) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return static_cast<size_t>(key) & mask;
  }
  std::vector<uint64_t> keys_;
  size_t size_ = 0;
};

}  // namespace engine::physics_detail
