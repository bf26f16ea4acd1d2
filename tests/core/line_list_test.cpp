#include "line_list.h"

#include <gtest/gtest.h>

#include <string>

namespace sheaf {
namespace {

std::string LineNumber(size_t i) { return "line " + std::to_string(i) + std::string(i % 7, '\0'); }

// Growing past the size where blocks are mapped from the system, with and without room
// reserved, keeps every line byte for byte; a cleared list starts afresh.
TEST(LineListTest, KeepsEveryLineAcrossMappedBlocks) {
  for (const bool reserve : {false, true}) {
    SCOPED_TRACE(reserve ? "reserved" : "grown");
    LineList list;
    if (reserve) list.Reserve(kLargeBlock * 3, kLargeBlock / 8);
    size_t bytes = 0;
    size_t count = 0;
    for (; bytes < kLargeBlock * 3; ++count) {
      list.Add(LineNumber(count));
      bytes += LineNumber(count).size();
    }
    list.Add("");
    ASSERT_EQ(list.Count(), count + 1);
    for (size_t i = 0; i < count; i += 997) EXPECT_EQ(list[i], LineNumber(i)) << i;
    EXPECT_EQ(list[count - 1], LineNumber(count - 1));
    EXPECT_EQ(list[count], "");

    list.Clear();
    EXPECT_TRUE(list.Empty());
    list.Add("again");
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list[0], "again");
  }
}

}  // namespace
}  // namespace sheaf
