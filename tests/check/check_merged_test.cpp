#include "check/check_merged.h"

#include <gtest/gtest.h>

#include <map>
#include <stop_token>
#include <string>

#include "check/check_folder.h"
#include "merge/build.h"
#include "real_disk.h"
#include "temp_tree.h"

namespace sheaf {
namespace {

using test_support::RealDisk;
using test_support::TempTree;

// Empty and comment lines are counted but never shown; of a text that ends in a stray CR, the
// copy's lines cannot tell whether its last empty line was its own.
CheckReport Shown(CheckReport report) {
  for (PatchSummary& patch : report.patches) {
    patch.lines[static_cast<size_t>(LineKind::kEmpty)] = 0;
    patch.lines[static_cast<size_t>(LineKind::kComment)] = 0;
  }
  return report;
}

struct MergedCase {
  const char* name;
  std::map<std::string, std::string> files;  // below src/
};

const MergedCase kCases[] = {
    {"OverlapAndChangedOldBytes",
     {{"a.vkp", "+A0000000\r\n0010: 01 02\r\n0014: 0F 3C\r\n"},
      {"b.vkp", "+A0000000\r\n0014: 0F 5A\r\n#pragma x\r\n0020: 7"}}},
    // The marker's "+0" and the next patch stay outside a comment the patch leaves open.
    {"CommentLeftOpen",
     {{"a.vkp", "0001: 01\r\n/* open\r\n0002: 02\r\n"}, {"b.vkp", "0002: 03\r\n0001: 04"}}},
    // What a copy adds to close what its patch leaves open is no line of the patch's.
    {"DirectiveAndContinuationLeftOpen",
     {{"a.vkp", "#pragma enable old_equal_ff\r\n0001: 01\r\n0002: 02 \\"},
      {"b.vkp", "#pragma disable undo\r\n0001: 03\r\n/* open"},
      {"c.vkp", "0002: 04"}}},
    {"EndOfTextByte",
     {{"a.vkp",
       "0001: 01\r\n\x1A"
       "0001: 02\r\n"},
      {"b.vkp", "0001: 03\x1A"}}},
    {"LineEndsOfEveryKind",
     {{"a.vkp", "0001: 01\n0002:\r 02\r\r\n\r\n"}, {"b.vkp", "0002: 03\n\r"}, {"c.vkp", ""}}},
    // The build takes the first of two patches of one name; so does the check.
    {"TwoPatchesOfOneName",
     {{"a.vkp", "0001: 01"}, {"sub/a.vkp", "0001: 02"}, {"sub/b.vkp", "0001: 03 04"}}},
    {"MalformedAndNotUnderstood",
     {{"a.vkp", "0001: 012\r\nwhat\r\n1FFFFFFFF: 00\r\n"}, {"b.vkp", "-1\r\n0000: 00 01"}}},
};

class CheckMergedTest : public ::testing::TestWithParam<MergedCase> {};

// Both through the copies read from memory and through those copied on disk and read back.
TEST_P(CheckMergedTest, FindsWhatACheckOfTheSourceFinds) {
  TempTree tree;
  tree.MakeDir("prog");
  for (const auto& [path, bytes] : GetParam().files) tree.Write("src/" + path, bytes);
  RealDisk disk;
  const ProgramFolders folders{.program = tree.Folder("prog")};
  const CheckResult checked = CheckFolder(disk, folders, tree.Path("src"));
  ASSERT_EQ(checked.outcome, CheckOutcome::kChecked);

  for (const uint64_t largest_held : {kLargestHeldPatch, uint64_t{0}}) {
    SCOPED_TRACE(largest_held);
    BuildOptions options;
    options.largest_held_patch = largest_held;
    const BuildResult built = BuildFromFolder(disk, folders, tree.Path("src"), options);
    ASSERT_EQ(built.outcome, BuildOutcome::kMerged);
    EXPECT_EQ(built.copy_starts.size(), built.staged_names.Count());

    const CheckResult merged = CheckMerged(built);
    ASSERT_EQ(merged.outcome, CheckOutcome::kChecked);
    EXPECT_EQ(Shown(merged.report), Shown(checked.report));
  }
}

INSTANTIATE_TEST_SUITE_P(Check, CheckMergedTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Asked to stop, as the window asks when the user stops it, it finds nothing.
TEST(CheckMergedStopTest, StopsWhenAsked) {
  TempTree tree;
  tree.MakeDir("prog");
  tree.Write("src/a.vkp", "0001: 01 02\r\n");
  tree.Write("src/b.vkp", "0001: 01 03\r\n");
  RealDisk disk;
  const BuildResult built =
      BuildFromFolder(disk, {.program = tree.Folder("prog")}, tree.Path("src"), BuildOptions());
  ASSERT_EQ(built.outcome, BuildOutcome::kMerged);
  std::stop_source stop;
  stop.request_stop();

  const CheckResult merged = CheckMerged(built, stop.get_token());

  EXPECT_EQ(merged.outcome, CheckOutcome::kCancelled);
  EXPECT_TRUE(merged.report.patches.empty());
}

}  // namespace
}  // namespace sheaf
