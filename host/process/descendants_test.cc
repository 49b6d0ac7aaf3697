#include "host/process/descendants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvelin {
namespace {

// The command's name comes between the process number and its state, in parentheses, and may
// hold blanks and parentheses of its own: only the last parenthesis ends it.
TEST(ParentInStat, TheFourthFieldAfterANameOfAnyShape) {
  struct Case {
    std::string stat;
    std::optional<pid_t> parent;
  };
  for (const Case& c : {
           Case{"4321 (sh) S 4320 4321 4321 34816 4321 4194560", 4320},
           Case{"17 (BOARD) R 1 17 17 0 -1", 1},
           Case{"99 (my board) S 98 99", 98},
           Case{"99 (a) S 7 (b)) S 12 99", 12},
           Case{"99 () S 5 99\n", 5},
           Case{"99 (sh) S 5\n", 5},
           Case{"99 (sh) S", std::nullopt},
           Case{"99 (sh) S x 99", std::nullopt},
           Case{"99 sh S 5 99", std::nullopt},
           Case{"", std::nullopt},
       }) {
    EXPECT_EQ(ParentInStat(c.stat), c.parent) << c.stat;
  }
}

// Every generation below, however deep and in whatever order /proc lists it; nothing beside
// or above.
TEST(DescendantsOf, ChildrenGrandchildrenAndTheirsButNoOthers) {
  const std::vector<std::pair<pid_t, pid_t>> parents = {
      {1, 0},     {50, 1},    {100, 50},   // the root, its parent and grandparent
      {400, 300}, {300, 200}, {200, 100},  // a chain listed from the bottom up
      {201, 100}, {60, 50},                // a second child, and a sibling of the root's
      {70, 60},
  };
  std::vector<pid_t> below = DescendantsOf(100, parents);
  std::sort(below.begin(), below.end());
  EXPECT_EQ(below, (std::vector<pid_t>{200, 201, 300, 400}));
  EXPECT_TRUE(DescendantsOf(400, parents).empty());
}

}  // namespace
}  // namespace tarvelin
