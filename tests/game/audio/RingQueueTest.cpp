#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "game/audio/RingQueue.h"

namespace game {
namespace {

// Against a deque, through runs of pushes and pops that wrap round the block and grow it while
// wrapped (the case where the order is easiest to lose).
TEST(RingQueue, KeepsTheOrderOfADeque) {
  struct Case {
    const char* name;
    const char* ops;  // p = push the next number, o = pop, c = clear
  };
  for (const Case& c :
       {Case{"FillAndEmpty", "ppppoooo"}, Case{"WrapsRound", "pppppppooooopppppppppoooooooooo"},
        Case{"GrowsWhileWrapped", "ppppppppoooooopppppppppppppppppppoooooooooooooooooooo"},
        Case{"ClearedMidway", "pppppoocppppoooo"}}) {
    RingQueue<std::string> q;
    std::deque<std::string> ref;
    int next = 0;
    for (const char* op = c.ops; *op; ++op) {
      if (*op == 'p') {
        q.push_back(std::to_string(next));
        ref.push_back(std::to_string(next++));
      } else if (*op == 'o') {
        q.pop_front();
        ref.pop_front();
      } else {
        q.clear();
        ref.clear();
      }
      ASSERT_EQ(q.size(), ref.size()) << c.name << " at " << op - c.ops;
      ASSERT_EQ(q.empty(), ref.empty()) << c.name;
      if (!ref.empty()) {
        ASSERT_EQ(q.front(), ref.front()) << c.name << " at " << op - c.ops;
      }
    }
  }
}

}  // namespace
}  // namespace game
