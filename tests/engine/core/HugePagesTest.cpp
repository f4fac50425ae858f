/*
 * Runs TunablesWithHugePages over a table of current settings and compares the string it returns,
 * or the absence of one.
 */
#include <gtest/gtest.h>

#include "engine/core/HugePages.h"

namespace engine {
namespace {

TEST(HugePages, TheSettingIsAddedOnceAndAChoiceMadeOutsideIsKept) {
  struct Case {
    const char* current;
    // No value means nothing to change, as the setting is already present with some number. Null
    // and empty input both give the setting alone, without a leading colon.
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {nullptr, "glibc.malloc.hugetlb=1"},
      {"", "glibc.malloc.hugetlb=1"},
      {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
      {"glibc.malloc.hugetlb=1", std::nullopt},  // the restarted program: no second restart
      {"glibc.malloc.hugetlb=0", std::nullopt},  // switched off on purpose
      {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TunablesWithHugePages(c.current), c.expected) << (c.current ? c.current : "(unset)");
}

}  // namespace
}  // namespace engine
