#include "words/words.h"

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
    EXPECT_EQ(words::FailureMessage(static_cast<IoError>(code)), text) << code;
  }
}

// The command line's form on Linux: the system's words in brackets before the full stop.
TEST(TextsTest, SystemWordsComeBeforeTheFullStop) {
  struct Row {
    int code;
    const char* words;
    const char* text;
  };
  const Row table[] = {
      {2, "No such file or directory", "File not found (No such file or directory)."},
      {101, "Disk quota exceeded", "Disk full (Disk quota exceeded)."},
      {1117, "No data available", "I/O error 1117 (No data available)."}};
  for (const Row& row : table) {
    EXPECT_EQ(words::FailureMessage(static_cast<IoError>(row.code), row.words), row.text)
        << row.code;
  }
}

}  // namespace
}  // namespace sheaf
