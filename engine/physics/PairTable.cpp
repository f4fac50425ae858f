#include "engine/physics/PairTable.h"

#include <algorithm>
#include <bit>
#include <cassert>

namespace engine::physics_detail {

namespace {
constexpr size_t kLeast = 64;  // entries: one word of each bit list
}  // namespace

void PairTable::BeginStep(size_t most, size_t room) {
  lastCount_ = count_;
  again_ = 0;
  // Storage for a table of `room` entries, kept: the table itself is sized by the pairs, so
  // that it stays small in the near caches, and grows into that storage without the heap.
  const size_t kept = std::bit_ceil(std::max(kLeast, room));
  if (keys_.capacity() < kept + kPad) {
    keys_.reserve(kept + kPad);
    used_.reserve(kept / 64);
    seen_.reserve(kept / 64);
    ended_.reserve(kept / 2);
  }
  // At most half full in an ordinary step (about as many pairs as the last one), and never full
  // even if every pair offered is new. Shrunk only well below that, so that a count near a power
  // of two does not rebuild every other step.
  const size_t want =
      std::max(std::bit_ceil(std::max({kLeast, 2 * count_, 2 * most})), std::bit_ceil(count_ + most + 1));
  if (capacity() < want || capacity() > 8 * want) Rebuild(want);
}

void PairTable::Rebuild(size_t size) {
  // The ended list is free between steps: it holds the keys meanwhile.
  std::vector<uint64_t>& old = ended_;
  old.clear();
  for (size_t i = 0; i <= mask_; ++i)
    if (keys_[i]) old.push_back(keys_[i]);
  keys_.assign(size + kPad, 0);
  mask_ = size - 1;
  used_.assign(size / 64, 0);
  seen_.assign(size / 64, 0);
  // Room for as many ended pairs as the table holds in an ordinary step, so that a step in which
  // many end needs no new storage.
  if (old.capacity() < size / 2) old.reserve(size / 2);
  for (const uint64_t key : old) {
    size_t i = Home(key);
    while (keys_[i]) i = (i + 1) & mask_;
    keys_[i] = key;
    used_[i >> 6] |= uint64_t{1} << (i & 63);
  }
}

void PairTable::EndStep() {
  // Every pair of the last step that was offered again is counted once in again_: the rest ended.
  const size_t ended = lastCount_ - again_;
  if (ended) {
    // Their keys first, then each taken out by its key: taking one out moves others back,
    // perhaps into words already looked through.
    ended_.clear();
    for (size_t w = 0; w < used_.size() && ended_.size() < ended; ++w)
      for (uint64_t gone = used_[w] & ~seen_[w]; gone; gone &= gone - 1)
        ended_.push_back(keys_[w * 64 + static_cast<size_t>(std::countr_zero(gone))]);
    assert(ended_.size() == ended);
    for (const uint64_t key : ended_) Erase(key);
    count_ -= ended;
  }
  std::fill(seen_.begin(), seen_.end(), 0);
}

void PairTable::Erase(uint64_t key) {
  size_t hole = Home(key);
  while (keys_[hole] != key) hole = (hole + 1) & mask_;
  // A later key of the run moves into the hole when the hole lies between its home and where it
  // is: it would be looked for there before the hole. Then its own entry is the hole.
  for (size_t j = (hole + 1) & mask_; keys_[j]; j = (j + 1) & mask_) {
    const uint64_t k = keys_[j];
    if (((j - Home(k)) & mask_) >= ((j - hole) & mask_)) {
      keys_[hole] = k;
      hole = j;
    }
  }
  keys_[hole] = 0;
  used_[hole >> 6] &= ~(uint64_t{1} << (hole & 63));
}

bool PairTable::Contains(uint64_t key) const {
  for (size_t i = Home(key);; i = (i + 1) & mask_) {
    if (keys_[i] == key) return true;
    if (keys_[i] == 0) return false;
  }
}

}  // namespace engine::physics_detail
