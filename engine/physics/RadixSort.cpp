#include "engine/physics/RadixSort.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace engine::physics_detail {

namespace {
// A few items (those that changed cell in a step of a small battle) are sorted in place: the
// passes of a radix sort would spend nearly all their time on buckets.
constexpr size_t kInPlace = 32;

void InsertionSort(std::vector<KeyIndex>& items) {
  KeyIndex* a = items.data();
  const size_t n = items.size();
  for (size_t i = 1; i < n; ++i) {
    const KeyIndex x = a[i];
    size_t j = i;
    // Strictly greater: equal keys keep their order.
    for (; j > 0 && a[j - 1].key > x.key; --j) a[j] = a[j - 1];
    a[j] = x;
  }
}

// Digits as wide as the count of items makes worth clearing and adding up buckets for: a few
// hundred colliders would spend most of the sort on an army's buckets. Any digit width gives the
// same stable order.
int DigitBits(size_t n, uint64_t maxKey) {
  if (n >= 2048) return 11;
  int keyBits = 0;
  while (keyBits < 64 && (maxKey >> keyBits) != 0) ++keyBits;
  // Each pass clears and adds up its buckets and reads and writes every item.
  int best = 8;
  size_t bestCost = SIZE_MAX;
  for (int bits = 8; bits >= 4; --bits) {
    const size_t passes = static_cast<size_t>((keyBits + bits - 1) / bits);
    const size_t cost = passes * ((size_t{2} << bits) + 3 * n);
    if (cost < bestCost) best = bits, bestCost = cost;
  }
  return best;
}
}  // namespace

void RadixSort(std::vector<KeyIndex>& items, std::vector<KeyIndex>& spare, uint64_t maxKey) {
  const size_t n = items.size();
  if (n < 2) return;
  if (n <= kInPlace) {
    InsertionSort(items);
    return;
  }
  spare.resize(n);
  const int bits = DigitBits(n, maxKey);
  const uint64_t mask = (uint64_t{1} << bits) - 1;
  size_t count[size_t{1} << 11];
  for (int shift = 0; shift < 64 && (maxKey >> shift) != 0; shift += bits) {
    std::fill(count, count + mask + 1, 0);
    for (const KeyIndex& r : items) ++count[(r.key >> shift) & mask];
    if (count[(items[0].key >> shift) & mask] == n) continue;  // one digit for all
    size_t sum = 0;
    for (size_t* c = count; c != count + mask + 1; ++c) {
      const size_t here = *c;
      *c = sum;
      sum += here;
    }
    for (const KeyIndex& r : items) spare[count[(r.key >> shift) & mask]++] = r;
    items.swap(spare);
  }
}

}  // namespace engine::physics_detail
