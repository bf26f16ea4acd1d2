#include "base/flat_array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace sheaf {
namespace {

// A size whose bytes a size_t cannot count, as the arrays of a 32-bit process reach it, is memory
// run out: refused before the size in bytes is reckoned, which would wrap (and a mapped block
// would move into one too small), and the array keeps what it held. Unmapped and mapped blocks,
// asked for room or grown.
TEST(FlatArrayTest, ASizePastWhatBytesCanCountIsOutOfMemoryAndKeepsTheItems) {
  constexpr size_t kMost = size_t(-1) / sizeof(uint64_t);
  for (const size_t held : {size_t(3), kLargeBlock / sizeof(uint64_t)}) {
    SCOPED_TRACE(std::to_string(held) + " items held");
    std::vector<uint64_t> items(held);
    for (size_t i = 0; i < held; ++i) items[i] = i * 7;
    FlatArray<uint64_t> array;
    array.Append(items.data(), items.size());
    EXPECT_THROW(array.Reserve(kMost + 2), std::bad_alloc);
    EXPECT_THROW(array.Append(items.data(), kMost - held + 1), std::bad_alloc);
    ASSERT_EQ(array.size(), held);
    EXPECT_TRUE(std::equal(items.begin(), items.end(), array.data()));
    array.Add(1);
    EXPECT_EQ(array[held], 1u);
  }
}

}  // namespace
}  // namespace sheaf
