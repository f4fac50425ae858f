#include "engine/physics/RadixSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using engine::physics_detail::KeyIndex;
using engine::physics_detail::RadixSort;

namespace {

struct SortCase {
  size_t count;
  uint64_t maxKey;
};

class RadixSortOrder : public ::testing::TestWithParam<SortCase> {};

// Keys in [0, maxKey] with many repeats: the order must be by key and, among equal keys, the order
// the items came in, whatever way of sorting the count of items and the widest key pick.
TEST_P(RadixSortOrder, IsStableByKey) {
  const SortCase c = GetParam();
  uint64_t state = c.count * 2654435761u + c.maxKey + 1;
  std::vector<KeyIndex> items(c.count), spare;
  for (size_t i = 0; i < c.count; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // Half the keys from a few values, so that ties are common; the rest anywhere up to maxKey.
    const uint64_t few = c.maxKey < 4 ? c.maxKey : 4;
    const uint64_t key =
        (i % 2) ? state % (few + 1) : (c.maxKey == UINT64_MAX ? state : state % (c.maxKey + 1));
    items[i] = {key, static_cast<uint32_t>(i)};
  }
  if (c.count) items[c.count / 2].key = c.maxKey;  // the widest key is there
  std::vector<KeyIndex> want = items;
  std::stable_sort(want.begin(), want.end(),
                   [](const KeyIndex& x, const KeyIndex& y) { return x.key < y.key; });
  RadixSort(items, spare, c.maxKey);
  ASSERT_EQ(items.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(items[i].key, want[i].key) << "at " << i;
    EXPECT_EQ(items[i].index, want[i].index) << "at " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RadixSortOrder,
                         ::testing::Values(SortCase{0, 10}, SortCase{1, 10}, SortCase{2, 1}, SortCase{3, 2},
                                           SortCase{31, 1u << 12}, SortCase{32, 100}, SortCase{33, 100},
                                           SortCase{32, UINT64_MAX}, SortCase{33, uint64_t{1} << 40},
                                           SortCase{100, 4095}, SortCase{187, 3000}, SortCase{300, 0},
                                           SortCase{300, 255}, SortCase{300, 256}, SortCase{300, 70000},
                                           SortCase{2047, 1u << 20}, SortCase{2048, 1u << 20},
                                           SortCase{5000, 255}, SortCase{5000, 1u << 22},
                                           SortCase{700, uint64_t{1} << 40}, SortCase{3000, UINT64_MAX}));

}  // namespace
