/*
 * Probes linearly through a power-of-two table in which 0 marks a free entry; staying at most half
 * full ensures that every probe ends.
 */
#include "engine/physics/PairSet.h"

#include <algorithm>

namespace engine::physics_detail {

void PairSet::Clear() {
  if (size_ != 0) std::fill(keys_.begin(), keys_.end(), 0);
  size_ = 0;
}

void PairSet::Reserve(size_t count) {
  // A power of two at least double the count: 100 keys get 256 entries.
  size_t want = 64;
  while (want < count * 2) want *= 2;
  if (want <= keys_.size()) return;
  std::vector<uint64_t> old;
  old.swap(keys_);
  keys_.assign(want, 0);
  // Insert() counts the old keys again.
  size_ = 0;
  for (uint64_t k : old)
    if (k) Insert(k);
}

void PairSet::Insert(uint64_t key) {
  if ((size_ + 1) * 2 > keys_.size()) Reserve(size_ + 1);
  const size_t mask = keys_.size() - 1;
  for (size_t i = Slot(key, mask);; i = (i + 1) & mask) {
    if (keys_[i] == key) return;
    if (keys_[i] == 0) {
      keys_[i] = key;
      ++size_;
      return;
    }
  }
}

bool PairSet::Contains(uint64_t key) const {
  // Before the first insert the table may have no entries, and the mask below would wrap.
  if (size_ == 0) return false;
  const size_t mask = keys_.size() - 1;
  for (size_t i = Slot(key, mask);; i = (i + 1) & mask) {
    if (keys_[i] == key) return true;
    if (keys_[i] == 0) return false;
  }
}

}  // namespace engine::physics_detail
