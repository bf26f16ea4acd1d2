// What a build and a check tell of their progress: each patch as it is found, then each as it is
// staged or read, in merge order, the count found with it.
#include <gtest/gtest.h>

#include <stop_token>
#include <string>
#include <vector>

#include "check/check_folder.h"
#include "merge/build.h"
#include "real_disk.h"
#include "temp_tree.h"

namespace sheaf {
namespace {

using test_support::RealDisk;
using test_support::TempTree;

struct Told {
  bool doing;
  uint64_t found;
  uint64_t done;
  bool operator==(const Told&) const = default;
};

void PrintTo(const Told& t, std::ostream* out) {
  *out << (t.doing ? "doing " : "finding ") << t.found << " " << t.done;
}

// Three patches, one of them a second of its name, which is not merged and not counted.
std::vector<Told> Expected() {
  return {{false, 1, 0}, {false, 2, 0}, {false, 3, 0}, {true, 3, 1}, {true, 3, 2}, {true, 3, 3}};
}

class ProgressTest : public ::testing::Test {
 protected:
  ProgressTest() : folders_{.program = tree_.Folder("prog")} {
    tree_.MakeDir("prog");
    tree_.Write("src/a.vkp", "0001: 01");
    tree_.Write("src/b.vkp", std::string((size_t(1) << 20) + 1, ';'));
    tree_.Write("src/sub/a.vkp", "0002: 02");
    tree_.Write("src/sub/c.vkp", "0003: 03");
  }

  ProgressFunction Recorder() {
    return [this](const Progress& p) {
      told_.push_back({p.stage == Progress::Stage::kDoing, p.found, p.done});
    };
  }

  TempTree tree_;
  RealDisk disk_;
  ProgramFolders folders_;
  std::vector<Told> told_;
};

TEST_F(ProgressTest, ABuildTellsEachPatchFoundThenEachCopyStaged) {
  for (const bool keep_lines : {true, false}) {
    SCOPED_TRACE(keep_lines);
    told_.clear();
    BuildOptions options;
    options.keep_merged_lines = keep_lines;
    options.progress = Recorder();

    EXPECT_EQ(BuildFromFolder(disk_, folders_, tree_.Path("src"), options).outcome,
              BuildOutcome::kMerged);

    EXPECT_EQ(told_, Expected());
  }
}

TEST_F(ProgressTest, ACheckTellsEachPatchFoundThenEachRead) {
  EXPECT_EQ(CheckFolder(disk_, folders_, tree_.Path("src"), std::nullopt, Recorder()).outcome,
            CheckOutcome::kChecked);

  EXPECT_EQ(told_, Expected());
}

// Asked to stop after any patch it told of but the last read, a check tells of no more and ends
// stopped, reporting nothing.
TEST_F(ProgressTest, ACheckStopsAtThePatchItWasAskedTo) {
  const std::vector<Told> expected = Expected();
  for (size_t stop_after = 1; stop_after < expected.size(); ++stop_after) {
    SCOPED_TRACE(stop_after);
    told_.clear();
    std::stop_source stop;
    const ProgressFunction record = Recorder();
    const CheckResult result = CheckFolder(
        disk_, folders_, tree_.Path("src"), std::nullopt,
        [&](const Progress& p) {
          record(p);
          if (told_.size() == stop_after) stop.request_stop();
        },
        stop.get_token());

    EXPECT_EQ(result.outcome, CheckOutcome::kCancelled);
    EXPECT_EQ(told_, std::vector<Told>(expected.begin(), expected.begin() + stop_after));
    EXPECT_TRUE(result.report.patches.empty());
    EXPECT_FALSE(result.failure);
  }
}

}  // namespace
}  // namespace sheaf
