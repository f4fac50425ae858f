// The table of touching pairs, brought up to date step by step, against sets of the pairs of the
// last step and this one: what began, what is held after, and that nothing else is.
#include "engine/physics/PairTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using engine::physics_detail::PairTable;

struct StepsCase {
  const char* name;
  uint64_t keys;  // offered keys are drawn from 1..keys
  // Per step: how many offers, cycling; a step offers keys at random, some twice.
  std::vector<size_t> offers;
  int steps;
};

class PairTableSteps : public ::testing::TestWithParam<StepsCase> {};

TEST_P(PairTableSteps, MatchesSetsOfTheLastStepAndThisOne) {
  const StepsCase c = GetParam();
  uint64_t state = 0x9E3779B97F4A7C15ull ^ c.keys;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  PairTable table;
  std::unordered_set<uint64_t> last;
  for (int step = 0; step < c.steps; ++step) {
    const size_t offers = c.offers[static_cast<size_t>(step) % c.offers.size()];
    std::vector<uint64_t> keys;
    // Most of the last step's keys again (in a changed order), the rest new; some twice.
    for (const uint64_t k : last)
      if (keys.size() < offers && next() % 8 != 0) keys.push_back(k);
    while (keys.size() < offers) keys.push_back(1 + next() % c.keys);
    for (size_t k = keys.size(); k > 1; --k) std::swap(keys[k - 1], keys[next() % k]);
    for (size_t k = 0; k < keys.size() / 16; ++k) keys.push_back(keys[next() % keys.size()]);

    table.BeginStep(keys.size());
    std::unordered_set<uint64_t> now;
    std::vector<size_t> began, want;
    for (size_t k = 0; k < keys.size(); ++k) {
      if (!last.count(keys[k]) && !now.count(keys[k])) want.push_back(k);
      now.insert(keys[k]);
    }
    table.Touch(
        keys.size(), [&keys](size_t k) { return keys[k]; }, [&began](size_t k) { began.push_back(k); });
    ASSERT_EQ(began, want) << c.name << " step " << step;
    table.EndStep();
    ASSERT_EQ(table.size(), now.size()) << c.name << " step " << step;
    // Every key of a small set; of a large one, those of the last step and this one.
    std::vector<uint64_t> ask(last.begin(), last.end());
    if (c.keys <= 5000)
      for (uint64_t k = 1; k <= c.keys; ++k) ask.push_back(k);
    for (const uint64_t k : ask)
      ASSERT_EQ(table.Contains(k), now.count(k) != 0) << c.name << " step " << step << " key " << k;
    // Under half full after an ordinary step, and never past the room it was sized for.
    EXPECT_LE(2 * table.size(), table.capacity()) << c.name << " step " << step;
    last = now;
  }
}

// Few keys in a small table wrap its end and take runs apart often (over many steps, runs that
// reach its end from the last few entries); a swing from many pairs to few and back grows and
// shrinks it.
INSTANTIATE_TEST_SUITE_P(Cases, PairTableSteps,
                         ::testing::Values(StepsCase{"small", 60, {20}, 300},
                                           StepsCase{"crowded", 40, {31}, 300},
                                           StepsCase{"half full", 90, {30, 31}, 3000},
                                           StepsCase{"battle", 1u << 20, {3000}, 20},
                                           StepsCase{"swings", 5000, {2000, 10, 0, 600, 2000}, 40},
                                           StepsCase{"wide keys", ~uint64_t{0} - 1, {200}, 30}),
                         [](const ::testing::TestParamInfo<StepsCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

// A step that offers nothing ends every pair, and the next one finds them all new.
TEST(PairTable, AnEmptyStepEndsEveryPair) {
  PairTable table;
  auto touch = [&table](std::vector<uint64_t> keys) {
    std::vector<size_t> began;
    table.Touch(
        keys.size(), [&keys](size_t k) { return keys[k]; }, [&began](size_t k) { began.push_back(k); });
    return began;
  };
  table.BeginStep(3);
  EXPECT_EQ(touch({5, 9, 12}), (std::vector<size_t>{0, 1, 2}));
  table.EndStep();
  table.BeginStep(0);
  table.EndStep();
  EXPECT_EQ(table.size(), 0u);
  table.BeginStep(2);
  EXPECT_EQ(touch({9, 9}), (std::vector<size_t>{0}));
  table.EndStep();
  EXPECT_EQ(table.size(), 1u);
}

}  // namespace
