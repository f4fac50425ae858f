// The grid's two ways of sorting items into cells (counted out on a crowded field, sorted by key
// on a sparse one) must list the same pairs in the same order: the order decides push sums.
#include "engine/physics/GroundGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace {

using engine::physics_detail::GridBox;
using engine::physics_detail::GroundGrid;
using engine::physics_detail::SlotPair;

// Bodies and the weapons they carry, strewn in slot order over a field about a cell a body wide.
std::vector<GridBox> Army(int bodies) {
  uint64_t state = 0x2545F4914F6CDD1Dull;
  auto uniform = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<float>(state >> 40) / static_cast<float>(1u << 24);
  };
  const float side = std::sqrt(3.0f * static_cast<float>(bodies));
  std::vector<GridBox> boxes;
  for (int i = 0; i < 2 * bodies; ++i) {
    GridBox b;
    const bool weapon = i % 2 != 0;
    const float x = uniform() * side - side / 2, z = uniform() * side, w = weapon ? 0.6f : 0.5f;
    b.minx = x - w, b.maxx = x + w, b.minz = z - w, b.maxz = z + w;
    b.miny = weapon ? 0.8f : 0.0f, b.maxy = weapon ? 1.2f : 2.0f;
    b.body = i % 7 == 0 ? -1 : i / 2;
    b.layer = weapon ? 8 : 0;
    // Some still ones (neither moving nor triggers): two of those never pair.
    b.flags = i % 5 == 3 ? 0 : weapon ? 1 : 2;
    b.live = i % 13 == 5 ? 0 : 1;  // some free slots
    boxes.push_back(b);
  }
  return boxes;
}

std::vector<SlotPair> Pairs(const std::vector<GridBox>& boxes) {
  uint32_t rows[32];
  for (uint32_t& r : rows) r = ~0u;
  rows[8] &= ~(1u << 8);  // weapons do not meet weapons
  GroundGrid grid;
  std::vector<uint32_t> refused;
  grid.Begin(1.24f, boxes.size());
  grid.AddLive(boxes.data(), boxes.size(), refused);
  grid.Finish(boxes.data());
  EXPECT_TRUE(refused.empty());
  std::vector<SlotPair> out;
  grid.FindPairs(3, rows, out);
  return out;
}

TEST(GroundGrid, CrowdedAndSparseFieldsListTheSamePairsInTheSameOrder) {
  for (int bodies : {40, 1500}) {
    std::vector<GridBox> boxes = Army(bodies);
    const std::vector<SlotPair> crowded = Pairs(boxes);
    // One more item, far off: the field it spans is mostly empty cells, so the grid sorts by key.
    GridBox far = boxes[0];
    far.minx += 1e5f, far.maxx += 1e5f;
    boxes.push_back(far);
    const std::vector<SlotPair> sparse = Pairs(boxes);
    ASSERT_EQ(crowded.size(), sparse.size()) << bodies;
    for (size_t k = 0; k < crowded.size(); ++k) {
      ASSERT_EQ(crowded[k].a, sparse[k].a) << bodies << " pair " << k;
      ASSERT_EQ(crowded[k].b, sparse[k].b) << bodies << " pair " << k;
    }
    // And they are the pairs whose boxes touch, each once.
    boxes.pop_back();
    std::set<std::pair<uint32_t, uint32_t>> expected, seen;
    for (uint32_t i = 0; i < boxes.size(); ++i)
      for (uint32_t j = i + 1; j < boxes.size(); ++j) {
        const GridBox &p = boxes[i], &q = boxes[j];
        const bool layers = !(p.layer == 8 && q.layer == 8);
        const bool sameBody = p.body >= 0 && p.body == q.body;
        const bool flagged = ((p.flags | q.flags) & 3) != 0;
        if (p.live && q.live && layers && !sameBody && flagged && p.minx <= q.maxx && q.minx <= p.maxx &&
            p.minz <= q.maxz && q.minz <= p.maxz && p.miny <= q.maxy && q.miny <= p.maxy)
          expected.insert({i, j});
      }
    for (const SlotPair& s : crowded)
      EXPECT_TRUE(seen.insert({std::min(s.a, s.b), std::max(s.a, s.b)}).second);
    EXPECT_EQ(seen, expected) << bodies;
    EXPECT_GT(expected.size(), static_cast<size_t>(bodies / 4)) << bodies;
  }
}

}  // namespace
