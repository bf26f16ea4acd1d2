/*
 * Tests MustBeSeen, which decides from the CheckReport of a PatchChecker whether the findings must
 * be shown. Check parses each named patch's bytes, adds them to one checker and returns its Finish
 * report. Each case of a named table gives the expected answer.
 */
#include "gui/must_be_seen.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace sheaf {
namespace {

using Patches = std::vector<std::pair<std::string, std::string>>;

CheckReport Check(const Patches& patches) {
  PatchChecker checker;
  ParsedPatch parsed;
  // One ParsedPatch is parsed again for each patch before it is added.
  for (const auto& [name, bytes] : patches) {
    parsed.Parse(name, bytes);
    checker.Add(parsed);
  }
  return checker.Finish();
}

struct SeenCase {
  const char* name;
  Patches patches;
  bool must_be_seen;
};

// Lets gtest print a case by its name alone.
void PrintTo(const SeenCase& c, std::ostream* os) { *os << c.name; }

class MustBeSeenTest : public ::testing::TestWithParam<SeenCase> {};

TEST_P(MustBeSeenTest, OpensForWhatBreaksAFlashOrChangesThePatchesAfter) {
  EXPECT_EQ(MustBeSeen(Check(GetParam().patches)), GetParam().must_be_seen);
}

// Only five cases expect true, those named for an overlap, changed old bytes, an unclosed comment,
// a directive left on and a continued last line. Unread lines and templates alone expect false.
const SeenCase kCases[] = {
    {"Clean", {{"a.vkp", "0001: 00 01\r\n"}, {"b.vkp", "0002: 00 02\r\n"}}, false},
    {"Overlap", {{"a.vkp", "0001: 00 01\r\n"}, {"b.vkp", "0001: 01 02\r\n"}}, true},
    {"OldBytesChanged", {{"a.vkp", "0001: 00 01\r\n0001: 00 02\r\n"}}, true},
    {"WrittenTwiceAsExpected", {{"a.vkp", "0001: 00 01\r\n0001: 01 02\r\n"}}, false},
    {"CommentNeverClosed",
     {{"a.vkp", "0001: 00 01\r\n/* open\r\n"}, {"b.vkp", "0002: 00 02"}},
     true},
    {"DirectiveLeftOn", {{"a.vkp", "#pragma enable old_equal_ff\r\n0001: 01\r\n"}}, true},
    {"LastLineContinued", {{"a.vkp", "0001: 00 01\\"}}, true},
    {"LinesNotReadAndTemplates",
     {{"a.vkp", "0001: 00 0102\r\nnonsense\r\n0002: XX 01\r\n"}},
     false},
};

INSTANTIATE_TEST_SUITE_P(Findings, MustBeSeenTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sheaf
