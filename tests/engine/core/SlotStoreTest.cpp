#include "engine/core/SlotStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

using namespace engine;

// Slots are aligned, never overlap, hold what is written to them, and freed ones are handed out
// again before any new block is taken.
TEST(SlotStore, AlignedDisjointSlotsAreReusedAfterFreeing) {
  struct Case {
    size_t size, alignment, perBlock;
    size_t expectSlot;  // slot size after rounding to whole lines
  };
  const Case cases[] = {
      {1, 64, 1, 64},       {64, 64, 3, 64},    {65, 64, 5, 128},
      {376, 128, 128, 384}, {384, 256, 7, 384},  // 384 is no multiple of 256: lines only
      {200, 16, 10, 256},
  };
  for (const Case& c : cases) {
    SlotStore s(c.size, c.alignment, c.perBlock);
    EXPECT_EQ(s.slotSize(), c.expectSlot) << c.size;
    const size_t align = std::max<size_t>(64, c.expectSlot % c.alignment == 0 ? c.alignment : 64);
    std::vector<char*> slots;
    for (size_t i = 0; i < 3 * c.perBlock + 1; ++i) {
      auto* p = static_cast<char*>(s.Allocate());
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u) << c.size << " slot " << i;
      std::memset(p, static_cast<int>(i & 0x7f), c.size);
      slots.push_back(p);
    }
    std::vector<char*> sorted = slots;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < sorted.size(); ++i)
      EXPECT_GE(static_cast<size_t>(sorted[i] - sorted[i - 1]), c.expectSlot) << c.size;
    for (size_t i = 0; i < slots.size(); ++i)
      EXPECT_EQ(slots[i][c.size - 1], static_cast<char>(i & 0x7f)) << c.size << " slot " << i;
    // Every other slot back, then as many again: exactly the freed ones return.
    std::set<char*> freed;
    for (size_t i = 0; i < slots.size(); i += 2) {
      s.Free(slots[i]);
      freed.insert(slots[i]);
    }
    std::set<char*> again;
    for (size_t i = 0; i < freed.size(); ++i) again.insert(static_cast<char*>(s.Allocate()));
    EXPECT_EQ(again, freed) << c.size;
  }
}
