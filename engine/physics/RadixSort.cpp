#include "engine/physics/RadixSort.h"

#include <algorithm>
#include <iterator>

namespace engine::physics_detail {

void RadixSort(std::vector<KeyIndex>& items, std::vector<KeyIndex>& spare, uint64_t maxKey) {
  const size_t n = items.size();
  if (n < 2) return;
  spare.resize(n);
  constexpr int kBits = 11;
  constexpr size_t kBuckets = size_t{1} << kBits;
  size_t count[kBuckets];
  for (int shift = 0; shift < 64 && (maxKey >> shift) != 0; shift += kBits) {
    std::fill(std::begin(count), std::end(count), 0);
    for (const KeyIndex& r : items) ++count[(r.key >> shift) & (kBuckets - 1)];
    if (count[(items[0].key >> shift) & (kBuckets - 1)] == n) continue;  // one digit for all
    size_t sum = 0;
    for (size_t& c : count) {
      const size_t here = c;
      c = sum;
      sum += here;
    }
    for (const KeyIndex& r : items) spare[count[(r.key >> shift) & (kBuckets - 1)]++] = r;
    items.swap(spare);
  }
}

}  // namespace engine::physics_detail
