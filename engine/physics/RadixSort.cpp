#include "engine/physics/RadixSort.h"

#include <algorithm>
#include <iterator>

namespace engine::physics_detail {

void RadixSort(std::vector<KeyIndex>& items, std::vector<KeyIndex>& spare, uint64_t maxKey) {
  const size_t n = items.size();
  if (n < 2) return;
  spare.resize(n);
  // Digits as wide as the count of items makes worth clearing and adding up buckets for: a few
  // hundred colliders would spend most of the sort on an army's buckets. Any digit width gives the
  // same stable order.
  const int bits = n < 2048 ? 8 : 11;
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
