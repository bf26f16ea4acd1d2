#include "texts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace sheaf {
namespace {

// The words both front ends give a failure: a name for the codes that have one, the number for
// any other.
TEST(TextsTest, FailureMessagesFollowTheErrorTable) {
  const std::vector<std::pair<int, std::string>> table = {
      {2, "File not found."},      {3, "Invalid filename."},
      {4, "Too many open files."}, {5, "File access denied."},
      {8, "I/O error 8."},         {100, "Read beyond end of file."},
      {101, "Disk full."},         {106, "Invalid numeric input."},
      {13, "I/O error 13."},       {1117, "I/O error 1117."}};
  for (const auto& [code, text] : table) {
    EXPECT_EQ(texts::FailureMessage(static_cast<IoError>(code)), text) << code;
  }
}

}  // namespace
}  // namespace sheaf
