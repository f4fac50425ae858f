// The grid's ways of sorting items into cells (counted out on a crowded field, sorted by key on a
// sparse one, last step's order with the items that changed cell merged in) must list the same
// pairs in the same order: the order decides push sums.
#include "engine/physics/GroundGrid.h"

#include <gtest/gtest.h>

#include <climits>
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

// Colliders too wide for a cell are tested against the grid through ForEachTouching(): the items
// ForEachNear() lists whose bounds touch, in its order (the order decides push sums), on a crowded
// field and a sparse one, with edges exactly touching or just apart on each axis, and broken ones.
TEST(GroundGrid, TouchingListsTheNearItemsWithinTheBoundsInTheirOrder) {
  auto apart = [](const GridBox& p, const GridBox& q) {
    return p.minx > q.maxx || q.minx > p.maxx || p.minz > q.maxz || q.minz > p.maxz || p.miny > q.maxy ||
           q.miny > p.maxy;
  };
  for (const bool sparse : {false, true}) {
    std::vector<GridBox> boxes = Army(300);
    if (sparse) {
      GridBox far = boxes[0];
      far.minx += 1e5f, far.maxx += 1e5f;
      boxes.push_back(far);
    }
    GroundGrid grid;
    std::vector<uint32_t> refused;
    grid.Begin(1.24f, boxes.size());
    grid.AddLive(boxes.data(), boxes.size(), refused);
    grid.Finish(boxes.data());
    size_t touched = 0;
    for (uint32_t k = 0; k < 600; k += 3) {
      // Three cells wide, its edges on another item's (either side, each axis in turn) or just past.
      const GridBox& o = boxes[k];
      GridBox b = o;
      b.minx = o.minx - 2.0f, b.maxx = o.maxx + 1.5f, b.minz = o.minz - 1.0f, b.maxz = o.maxz + 2.5f;
      b.miny = o.miny - 0.3f, b.maxy = o.maxy + 0.3f;
      const GridBox& e = boxes[k + 1];
      switch (k % 8) {
        case 0:
          b.maxx = e.minx;
          break;
        case 1:
          b.minz = std::nextafter(e.maxz, INFINITY);
          break;
        case 2:
          b.miny = e.maxy;
          break;
        case 3:
          b.maxy = std::nextafter(e.miny, -INFINITY);
          break;
        case 4:
          b.minx = e.maxx, b.maxz = e.minz;
          break;
        case 5:
          b.maxy = NAN;
          break;
        case 6:
          b.miny = -0.0f, b.maxy = 0.0f;
          break;
        default:
          break;
      }
      std::vector<uint32_t> want, got;
      grid.ForEachNear(b.minx, b.minz, b.maxx, b.maxz, [&](uint32_t s) {
        if (!apart(b, boxes[s])) want.push_back(s);
      });
      grid.ForEachTouching(b, [&](uint32_t s) { got.push_back(s); });
      ASSERT_EQ(got, want) << sparse << " box " << k;
      touched += got.size();
      const engine::physics_detail::BoundsProbe probe(b);
      for (uint32_t s = 0; s < boxes.size(); ++s)
        ASSERT_EQ(probe.Touches(boxes[s]), !apart(b, boxes[s])) << sparse << " box " << k << " with " << s;
    }
    EXPECT_GT(touched, 600u) << sparse;
  }
}

// Two items one cell apart or in one cell, at every way of touching or not on each axis: exactly
// edge to edge, just apart, signed zeros, broken (NaN) edges, with the layer, body and flag rules:
// a pair is listed exactly when the rules written out say so.
TEST(GroundGrid, EdgesThatJustTouchOrJustMissAndTheRulesBesides) {
  const float below = std::nextafter(1.0f, 0.0f), above = std::nextafter(1.0f, 2.0f);
  // q's lower edge on the tested axis, p spanning [0, 1] there.
  const std::vector<float> lows = {1.0f, below, above, 0.0f, -0.0f, NAN, -1.0f, std::nextafter(-1.0f, 0.0f)};
  struct Rules {
    uint8_t pLayer, qLayer;
    int32_t pBody, qBody;
    uint8_t pFlags, qFlags;
  };
  const Rules rules[] = {{0, 0, -1, -1, 2, 2}, {8, 8, -1, -1, 1, 1}, {0, 8, 3, 3, 2, 1},
                         {0, 8, 3, 4, 2, 1},   {0, 0, -1, -1, 0, 0}, {0, 0, -1, -1, 0, 2},
                         {0, 0, -1, -1, 2, 0}, {31, 0, 5, -1, 2, 2}};
  uint32_t rows[32];
  for (uint32_t& r : rows) r = ~0u;
  rows[8] &= ~(1u << 8);
  for (int axis = 0; axis < 3; ++axis)
    for (const float low : lows)
      for (const Rules& r : rules) {
        GridBox p, q;
        p.minx = p.minz = p.miny = 0, p.maxx = p.maxz = p.maxy = 1;
        q.minx = q.minz = q.miny = 0.5f, q.maxx = q.maxz = q.maxy = 1.5f;
        float* qLow[] = {&q.minx, &q.minz, &q.miny};
        float* qHigh[] = {&q.maxx, &q.maxz, &q.maxy};
        *qLow[axis] = low;
        *qHigh[axis] = low + 1;
        p.layer = r.pLayer, q.layer = r.qLayer, p.body = r.pBody, q.body = r.qBody;
        p.flags = r.pFlags, q.flags = r.qFlags, p.live = q.live = 1;
        // Only boxes plainly apart are left out: a broken height compares with nothing and is kept
        // (the exact test decides), a broken ground edge puts the item in a far-off cell.
        const bool apart = p.minx > q.maxx || q.minx > p.maxx || p.minz > q.maxz || q.minz > p.maxz ||
                           p.miny > q.maxy || q.miny > p.maxy;
        const bool touch = !apart && !(axis < 2 && std::isnan(low));
        const bool want = touch && ((rows[p.layer] >> q.layer) & 1) != 0 &&
                          (p.body < 0 || p.body != q.body) && ((p.flags | q.flags) & 3) != 0;
        for (const bool swap : {false, true}) {
          const std::vector<GridBox> boxes = swap ? std::vector<GridBox>{q, p} : std::vector<GridBox>{p, q};
          GroundGrid grid;
          std::vector<uint32_t> refused;
          grid.Begin(2.0f, boxes.size());
          grid.AddLive(boxes.data(), boxes.size(), refused);
          grid.Finish(boxes.data());
          std::vector<SlotPair> out;
          grid.FindPairs(3, rows, out);
          EXPECT_EQ(out.size(), want ? 1u : 0u)
              << "axis " << axis << " low " << low << " layers " << int(r.pLayer) << "," << int(r.qLayer)
              << " bodies " << r.pBody << "," << r.qBody << " flags " << int(r.pFlags) << "," << int(r.qFlags)
              << (swap ? " swapped" : "");
        }
      }
}

// A field that changes from step to step the ways a battle does: most items step a little, some
// jump, die, come back or grow too wide for a cell, slots are added and dropped, the extent
// moves (rows, columns or both edges together), the cell size changes now and then, and a far-off
// item makes the field sparse for a while.
class ChangingField {
 public:
  ChangingField(int bodies, uint64_t seed) : state_(seed), boxes_(Army(bodies)) {
    for (GridBox& b : boxes_) side_ = std::max({side_, b.maxx, b.maxz});
  }
  const std::vector<GridBox>& boxes() const { return boxes_; }
  float cell() const { return cell_; }

  void Step(int step) {
    for (GridBox& b : boxes_) {
      const float r = Uniform();
      if (r < 0.03f) {
        b.live = b.live ? 0 : 1;
      } else if (r < 0.06f) {
        Place(b, Uniform() * side_ - side_ / 2, Uniform() * side_);  // a jump anywhere
      } else if (r < 0.065f) {
        b.maxx = b.minx + 3;  // too wide for a cell, or back
      } else if (r < 0.07f) {
        b.maxx = b.minx + 0.5f;
      } else {
        Place(b, b.minx + (Uniform() - 0.5f) * 0.3f, b.minz + (Uniform() - 0.5f) * 0.3f);
      }
    }
    const float r = Uniform();
    if (r < 0.1f && boxes_.size() > 4) {
      boxes_.resize(boxes_.size() - 1 - static_cast<size_t>(Uniform() * 3));
    } else if (r < 0.2f) {
      for (int k = 0; k < 3; ++k) {
        GridBox b = boxes_[static_cast<size_t>(Uniform() * static_cast<float>(boxes_.size()))];
        b.live = 1;
        boxes_.push_back(b);
      }
    } else if (r < 0.25f) {
      // Every item a cell over and back again later: the whole frame moves, rows as long as before.
      back_ = -back_;
      const float dx = Uniform() < 0.5f ? back_ * cell_ : 0, dz = dx == 0 ? back_ * cell_ : 0;
      for (GridBox& b : boxes_) Place(b, b.minx + dx, b.minz + dz);
    }
    // Two posts mark the field's ends across and now and then move together: the columns
    // change, their count does not.
    const float shift = 3 * cell_ * static_cast<float>(step / 7 % 3);
    for (int k = 0; k < 2; ++k) {
      GridBox& post = boxes_[static_cast<size_t>(k)];
      post.live = 1;
      post.maxx = post.minx + 0.5f;
      Place(post, (k == 0 ? -side_ / 2 - 8 : side_ / 2 + 8) + shift, side_ / 2);
    }
    if (step % 17 == 5) cell_ = cell_ == 1.24f ? 1.31f : 1.24f;
    if (step % 23 == 11) far_ = !far_;
    // The last slot stays far off while the field is sparse.
    if (far_) Place(boxes_.back(), 1e5f, boxes_.back().minz);
  }

 private:
  float Uniform() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<float>(state_ >> 40) / static_cast<float>(1u << 24);
  }
  static void Place(GridBox& b, float x, float z) {
    const float w = b.maxx - b.minx, d = b.maxz - b.minz;
    b.minx = x, b.maxx = x + w, b.minz = z, b.maxz = z + d;
  }
  uint64_t state_;
  std::vector<GridBox> boxes_;
  float side_ = 0, cell_ = 1.24f;
  float back_ = 1;
  bool far_ = false;
};

struct Built {
  std::vector<uint32_t> refused, order;
  std::vector<SlotPair> pairs;
};

Built Build(GroundGrid& grid, const std::vector<GridBox>& boxes, float cell) {
  uint32_t rows[32];
  for (uint32_t& r : rows) r = ~0u;
  rows[8] &= ~(1u << 8);
  Built out;
  grid.Begin(cell, boxes.size());
  grid.AddLive(boxes.data(), boxes.size(), out.refused);
  grid.Finish(boxes.data());
  grid.FindPairs(3, rows, out.pairs);
  // Row by row, cell by cell: the whole sorted order.
  grid.ForEachInCells(INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2,
                      [&](uint32_t slot) { out.order.push_back(slot); });
  return out;
}

TEST(GroundGrid, KeepingLastStepsOrderGivesTheOrderOfASortFromScratch) {
  // 512 bodies: about as many items as a grid needs to keep last step's order, the count going
  // past that and back more than once.
  for (const int bodies : {30, 512, 700}) {
    ChangingField field(bodies, 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(bodies));
    GroundGrid kept;
    for (int step = 0; step < 120; ++step) {
      field.Step(step);
      GroundGrid fresh;
      const Built want = Build(fresh, field.boxes(), field.cell());
      const Built got = Build(kept, field.boxes(), field.cell());
      ASSERT_EQ(got.refused, want.refused) << bodies << " step " << step;
      ASSERT_EQ(got.order, want.order) << bodies << " step " << step;
      ASSERT_EQ(got.pairs.size(), want.pairs.size()) << bodies << " step " << step;
      for (size_t k = 0; k < want.pairs.size(); ++k) {
        ASSERT_EQ(got.pairs[k].a, want.pairs[k].a) << bodies << " step " << step << " pair " << k;
        ASSERT_EQ(got.pairs[k].b, want.pairs[k].b) << bodies << " step " << step << " pair " << k;
      }
    }
  }
}

// The pair loop against the walk written out over the cells as ForEachInCells() lists them: each
// item with those after it in its cell, then the cell to its right, then the three touching it in
// the next row. Same pairs, same way round, same order, step after step of a changing field.
TEST(GroundGrid, PairsComeInTheOrderOfTheWalkWrittenOut) {
  ChangingField field(400, 0xD1B54A32D192ED03ull);
  GroundGrid grid;
  for (int step = 0; step < 60; ++step) {
    field.Step(step);
    const std::vector<GridBox>& boxes = field.boxes();
    const Built got = Build(grid, boxes, field.cell());
    auto cellOf = [&](uint32_t s) {
      return std::pair{grid.CellOf(boxes[s].minz), grid.CellOf(boxes[s].minx)};
    };
    std::vector<SlotPair> want;
    for (size_t i = 0; i < got.order.size(); ++i) {
      const uint32_t a = got.order[i];
      const auto [cz, cx] = cellOf(a);
      std::vector<uint32_t> later;
      for (size_t j = i + 1; j < got.order.size() && cellOf(got.order[j]) == cellOf(a); ++j)
        later.push_back(got.order[j]);
      grid.ForEachInCells(cx + 1, cz, cx + 1, cz, [&](uint32_t s) { later.push_back(s); });
      grid.ForEachInCells(cx - 1, cz + 1, cx + 1, cz + 1, [&](uint32_t s) { later.push_back(s); });
      const GridBox& p = boxes[a];
      for (const uint32_t b : later) {
        const GridBox& q = boxes[b];
        const bool apart = p.minx > q.maxx || q.minx > p.maxx || p.minz > q.maxz || q.minz > p.maxz ||
                           p.miny > q.maxy || q.miny > p.maxy;
        const bool layers = !(p.layer == 8 && q.layer == 8);
        const bool sameBody = p.body >= 0 && p.body == q.body;
        if (!apart && layers && !sameBody && ((p.flags | q.flags) & 3) != 0) want.push_back({a, b});
      }
    }
    ASSERT_EQ(got.pairs.size(), want.size()) << "step " << step;
    for (size_t k = 0; k < want.size(); ++k) {
      ASSERT_EQ(got.pairs[k].a, want[k].a) << "step " << step << " pair " << k;
      ASSERT_EQ(got.pairs[k].b, want[k].b) << "step " << step << " pair " << k;
    }
  }
}

// Nothing added for a step, then the field again: no item of the step before may be taken for
// still in its cell.
TEST(GroundGrid, AnEmptyStepForgetsTheOrderBefore) {
  const std::vector<GridBox> boxes = Army(200);
  GroundGrid kept, fresh;
  const Built want = Build(fresh, boxes, 1.24f);
  Build(kept, boxes, 1.24f);
  Build(kept, {}, 1.24f);
  EXPECT_EQ(Build(kept, boxes, 1.24f).order, want.order);
}

// Every item goes to the cell CellOf() names for its lower corner, whatever the coordinate: cell
// edges and just either side, both zeros, far off, infinite, broken.
TEST(GroundGrid, ItemsGoToTheCellsCellOfNames) {
  const float cell = 1.24f;
  std::vector<float> values = {0.0f, -0.0f, 1e12f, -1e12f, 1.24e9f, -1.24e9f, INFINITY, -INFINITY, NAN};
  for (int k = -3; k <= 3; ++k) {
    const float edge = static_cast<float>(k) * cell;
    values.push_back(edge);
    values.push_back(std::nextafter(edge, -INFINITY));
    values.push_back(std::nextafter(edge, INFINITY));
  }
  std::vector<GridBox> boxes;
  for (const float v : values)
    for (const bool alongX : {true, false}) {
      GridBox b;
      b.minx = alongX ? v : 0.3f, b.minz = alongX ? 0.3f : v;
      b.maxx = b.minx + 0.1f, b.maxz = b.minz + 0.1f;
      b.miny = 0, b.maxy = 1, b.body = -1, b.layer = 0, b.flags = 2, b.live = 1;
      boxes.push_back(b);
    }
  GroundGrid grid;
  std::vector<uint32_t> refused;
  grid.Begin(cell, boxes.size());
  const GroundGrid::Extent e = grid.AddLive(boxes.data(), boxes.size(), refused);
  grid.Finish(boxes.data());
  ASSERT_TRUE(refused.empty());
  // The extent skips what compares with nothing, as std::min and std::max do.
  GroundGrid::Extent want{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const GridBox& b : boxes) {
    want.minx = std::min(want.minx, b.minx), want.minz = std::min(want.minz, b.minz);
    want.maxx = std::max(want.maxx, b.maxx), want.maxz = std::max(want.maxz, b.maxz);
  }
  EXPECT_EQ(e.minx, want.minx);
  EXPECT_EQ(e.minz, want.minz);
  EXPECT_EQ(e.maxx, want.maxx);
  EXPECT_EQ(e.maxz, want.maxz);
  for (uint32_t slot = 0; slot < boxes.size(); ++slot) {
    const int cx = grid.CellOf(boxes[slot].minx), cz = grid.CellOf(boxes[slot].minz);
    std::vector<uint32_t> there;
    grid.ForEachInCells(cx, cz, cx, cz, [&](uint32_t s) { there.push_back(s); });
    EXPECT_NE(std::find(there.begin(), there.end(), slot), there.end())
        << "value " << values[slot / 2] << (slot % 2 == 0 ? " across" : " along") << " cell " << cx << ", "
        << cz;
  }
}

}  // namespace
