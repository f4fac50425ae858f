#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/battle/ColliderLists.h"

namespace game {
namespace {

engine::Collider* Fake(uintptr_t n) {
  return reinterpret_cast<engine::Collider*>(n * 16);
}

// A blast that sets off another while walking its hits must not see its list emptied or refilled.
TEST(ColliderLists, NestedLeasesHoldListsOfTheirOwn) {
  ColliderLists set;
  ColliderLists::Lease outer(&set);
  outer.list() = {Fake(1), Fake(2), Fake(3)};
  {
    ColliderLists::Lease inner(&set);
    EXPECT_NE(&inner.list(), &outer.list());
    EXPECT_TRUE(inner.list().empty());
    inner.list().push_back(Fake(9));
    EXPECT_EQ(set.lent(), 2u);
  }
  EXPECT_EQ(outer.list(), (std::vector<engine::Collider*>{Fake(1), Fake(2), Fake(3)}));
  EXPECT_EQ(set.lent(), 1u);
}

// The point of the set: a later blast gets the earlier one's room back, cleared.
TEST(ColliderLists, EndedLeaseIsLentAgainClearedWithItsRoom) {
  ColliderLists set;
  const std::vector<engine::Collider*>* first = nullptr;
  const engine::Collider* const* storage = nullptr;
  {
    ColliderLists::Lease a(&set);
    a.list().assign(100, Fake(4));
    first = &a.list();
    storage = a.list().data();
  }
  ColliderLists::Lease b(&set);
  EXPECT_EQ(&b.list(), first);
  EXPECT_TRUE(b.list().empty());
  EXPECT_GE(b.list().capacity(), 100u);
  b.list().push_back(Fake(5));
  EXPECT_EQ(b.list().data(), storage);
}

TEST(ColliderLists, WithoutASetOrFromACopyNothingIsShared) {
  ColliderLists set;
  ColliderLists::Lease held(&set);
  held.list().push_back(Fake(1));
  ColliderLists copy(set);
  EXPECT_EQ(copy.lent(), 0u);
  ColliderLists::Lease fromCopy(&copy);
  ColliderLists::Lease own(nullptr);
  EXPECT_NE(&fromCopy.list(), &held.list());
  EXPECT_NE(&own.list(), &held.list());
  EXPECT_TRUE(fromCopy.list().empty());
  EXPECT_TRUE(own.list().empty());
  EXPECT_EQ(set.lent(), 1u);
}

}  // namespace
}  // namespace game
