// Every file-system and text-file operation of a small build fails once, with each code.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <stop_token>

#include "build_result.h"
#include "fault_codes.h"
#include "faulty_disk.h"
#include "merge/build.h"
#include "merged_bytes.h"
#include "real_disk.h"
#include "temp_tree.h"

namespace sheaf {
namespace {

using test_support::FailureOf;
using test_support::FaultyDisk;
using test_support::kFaultCodes;
using test_support::MergedBytes;
using test_support::RealDisk;
using test_support::Spelled;
using test_support::Strings;
using test_support::TempTree;
using Lines = std::vector<std::string>;
using Failure = std::pair<IoError, std::string>;

const std::string kEarlierName = "VadaZidid (3).vkp";
const std::string kWithoutSubName = "VadaZidid (2).vkp";
const std::string kEarlier = ";VadaZidid from an earlier build\r\n;\r\n;\r\n;\r\nold\r\n+0\r\n";
const std::string kLeftover = "left by a build that ended early\r\n";

const Lines kMergedLines = {"; a", "0001: 01 02", "", "+0", "b1", "b2", "+0", "c1", "+0"};

std::string ExpectedMerged() { return MergedBytes(3, kMergedLines); }

// Three patches in two folders, an earlier merged file of the same count and, optionally, a
// copy left in the staging folder by a build that ended early.
void Lay(const TempTree& tree, bool leftover) {
  tree.Write("src/a.vkp", "; a\r\n0001: 01 02\r\n");
  tree.Write("src/b.vkp", "b1\r\nb2\x1A and what a DOS editor left after its end");
  tree.Write("src/sub/c.vkp", "c1");
  tree.Write("prog/" + kEarlierName, kEarlier);
  tree.MakeDir("prog/Temp");
  if (leftover) tree.Write("prog/Temp/old.vkp", kLeftover);
}

// With `on_disk`, the two larger patches are staged as large ones are: copied on disk and read
// back.
BuildResult RunBuild(Disk& disk, const TempTree& tree, bool keep_lines = true,
                     bool on_disk = false) {
  BuildOptions options;
  options.keep_merged_lines = keep_lines;
  if (on_disk) options.largest_held_patch = 4;
  return BuildFromFolder(disk, ProgramFolders{.program = tree.Folder("prog")}, tree.Path("src"),
                         options);
}

// What a failure of one operation of the clean build's log must lead to.
enum class Expect {
  kFailure,
  kUnreadableCopy,
  kMerged,
  kMergedUnconfirmed,  // merged and in place, but not known to be on disk
  kMergedWithoutSub,   // the subfolder went away before it was entered: passed over
  kMergedCopyLeft,     // merged, with a copy that could not be deleted
};

struct Step {
  std::string op;
  std::string path;
};

Step Parse(const std::string& entry) {
  const size_t space = entry.find(' ');
  return {entry.substr(0, space), entry.substr(space + 1)};
}

std::string StagedName(const std::string& entry) {
  return entry.substr(entry.rfind(kSeparator) + 1);
}

// The index of the first entry of `log` for which `is` holds, or the log's size.
template <class Is>
size_t FirstOf(const Lines& log, Is&& is) {
  size_t i = 0;
  while (i < log.size() && !is(Parse(log[i]))) ++i;
  return i;
}

Expect ExpectedFor(const Lines& log, size_t index, IoError code) {
  const Step step = Parse(log[index]);
  // A folder that is gone, or no longer a folder, when the walk comes to enter it.
  if (step.op == "OpenFolder" && step.path.ends_with(Spelled("/src/sub")) &&
      (code == IoError::kFileNotFound || code == IoError::kPathNotFound)) {
    return Expect::kMergedWithoutSub;
  }
  // Never looked at: creating the staging folder, and removing what killed builds left. The
  // program folder's is checked: one that cannot be made ends the build, named.
  if (step.op == "MakeDirs") {
    return step.path.ends_with(Spelled("/prog/")) ? Expect::kFailure : Expect::kMerged;
  }
  if (step.op == "List" && step.path.ends_with(Spelled("/prog/"))) return Expect::kMerged;
  // No deletion once patches are being copied can fail the build: only emptying the staging
  // folder before the scan is checked. The copies are deleted while the merged file is written
  // out, so these come among its last steps.
  const size_t copy =
      FirstOf(log, [](const Step& s) { return s.op == "CopyFile" || s.op == "ReadFile"; });
  if (index > copy && step.op == "DeleteFile") return Expect::kMergedCopyLeft;
  // Once the merged file is in place, flushing its folder is the last checked step: a failure
  // there is told, with the new file already whole.
  const size_t rename = FirstOf(log, [](const Step& s) { return s.op == "Rename"; });
  if (index > rename) return step.op == "SyncFolder" ? Expect::kMergedUnconfirmed : Expect::kMerged;
  // Only reading back a staged copy opens it for reading; marking opens it for update.
  if (step.op == "OpenRead" && step.path.find(Spelled("/Temp/")) != std::string::npos) {
    return Expect::kUnreadableCopy;
  }
  return Expect::kFailure;
}

// The mismatches of one fault run, so that the sweep can tell how many runs held.
class Findings {
 public:
  template <class Actual, class Expected>
  void Equal(const Actual& actual, const Expected& expected, const char* what) {
    if (actual == expected) return;
    text_ += std::string("  ") + what + ": " + ::testing::PrintToString(actual) + ", expected " +
             ::testing::PrintToString(expected) + "\n";
  }
  bool empty() const { return text_.empty(); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// With a leftover copy and patches staged on disk, or without; with the merged lines kept, as the
// window keeps them, or written straight from the copies, as the command line has them.
class BuildFaultsTest : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(BuildFaultsTest, EveryOperationFailingOnceLosesNothing) {
  const auto [leftover, keep_lines] = GetParam();
  Lines log;
  {
    TempTree tree;
    Lay(tree, leftover);
    RealDisk real;
    FaultyDisk counting(real);
    const BuildResult clean = RunBuild(counting, tree, keep_lines, leftover);
    ASSERT_EQ(clean.outcome, BuildOutcome::kMerged) << ::testing::PrintToString(FailureOf(clean));
    // Only a build that keeps the merged lines hands them back.
    ASSERT_EQ(Strings(clean.merged_lines), keep_lines ? kMergedLines : Lines{});
    ASSERT_EQ(tree.Read("prog/" + kEarlierName), ExpectedMerged());
    log = counting.log();
  }
  ASSERT_GT(log.size(), 30u);
  // Nothing is created before the lock, and the staging folder is untouched until it is
  // emptied.
  const size_t lock = FirstOf(log, [](const Step& s) { return s.op == "LockFile"; });
  const size_t empty_staging = FirstOf(
      log, [](const Step& s) { return s.op == "List" && s.path.ends_with(Spelled("/Temp")); });

  int points = 0;
  int held = 0;
  for (size_t k = 1; k <= log.size(); ++k) {
    for (const auto& fault : kFaultCodes) {
      const IoError code = fault.first;
      TempTree tree;
      Lay(tree, leftover);
      const auto source = tree.Snapshot("src");
      RealDisk real;
      FaultyDisk disk(real);
      disk.FailNth(static_cast<int>(k), code);
      const BuildResult run = RunBuild(disk, tree, keep_lines, leftover);
      // What failed, from this run's own log: the two threads' steps may come in another order
      // than in the counting run.
      const Lines& ran = disk.log();
      ASSERT_GE(ran.size(), k);
      const Expect expect = ExpectedFor(ran, k - 1, code);
      const size_t rename = FirstOf(ran, [](const Step& s) { return s.op == "Rename"; });
      const bool clean_up_failed = Parse(ran[k - 1]).op == "DeleteFile" &&
                                   (expect == Expect::kMerged || expect == Expect::kMergedCopyLeft);

      Findings found;
      switch (expect) {
        case Expect::kFailure:
          found.Equal(run.outcome, BuildOutcome::kFailed, "outcome");
          found.Equal(FailureOf(run).first, code, "failure code");
          found.Equal(tree.Read("prog/" + kEarlierName), kEarlier, "earlier merged file");
          break;
        case Expect::kUnreadableCopy:
          found.Equal(run.outcome, BuildOutcome::kUnreadableCopy, "outcome");
          // Named as the design spells that message: the separator doubled after the
          // program folder.
          found.Equal(
              FailureOf(run),
              Failure{code, tree.Folder("prog") + Spelled("/Temp/") + StagedName(ran[k - 1])},
              "unreadable copy");
          found.Equal(tree.Read("prog/" + kEarlierName), kEarlier, "earlier merged file");
          break;
        case Expect::kMerged:
        case Expect::kMergedUnconfirmed:
        case Expect::kMergedCopyLeft:
          found.Equal(run.outcome, BuildOutcome::kMerged, "outcome");
          found.Equal(FailureOf(run), Failure{}, "failure");
          found.Equal(tree.Read("prog/" + kEarlierName), ExpectedMerged(), "merged file");
          found.Equal(run.unconfirmed ? run.unconfirmed->code() : IoError::kNone,
                      expect == Expect::kMergedUnconfirmed ? code : IoError::kNone,
                      "not confirmed on disk");
          found.Equal(run.copy_left ? run.copy_left->code() : IoError::kNone,
                      expect == Expect::kMergedCopyLeft ? code : IoError::kNone, "copy left");
          break;
        case Expect::kMergedWithoutSub:
          found.Equal(run.outcome, BuildOutcome::kMerged, "outcome");
          found.Equal(FailureOf(run), Failure{}, "failure");
          found.Equal(tree.Read("prog/" + kEarlierName), kEarlier, "earlier merged file");
          found.Equal(tree.Read("prog/" + kWithoutSubName),
                      MergedBytes(2, Lines(kMergedLines.begin(), kMergedLines.end() - 2)),
                      "merged file without the subfolder");
          break;
      }
      Lines program = {"Temp", "Temp.lock", kEarlierName};
      // A build that fails at making the program folder or at its lock has made no lock file.
      if (k - 1 <= lock && expect == Expect::kFailure) program.erase(program.begin() + 1);
      if (expect == Expect::kMergedWithoutSub) program.insert(program.end() - 1, kWithoutSubName);
      found.Equal(tree.Names("prog"), program, "program folder");
      found.Equal(tree.Snapshot("src"), source, "source tree");
      // A failed final clean-up may leave copies; the next build below must not mind them.
      if (!clean_up_failed && k - 1 <= rename) {
        found.Equal(tree.Names("prog/Temp"),
                    expect == Expect::kFailure && k - 1 < empty_staging && leftover
                        ? Lines{"old.vkp"}
                        : Lines{},
                    "staging folder");
      }

      const BuildResult next = RunBuild(real, tree);
      found.Equal(next.outcome, BuildOutcome::kMerged, "next build's outcome");
      found.Equal(FailureOf(next), Failure{}, "next build's failure");
      found.Equal(Strings(next.staged_names), Lines{"a.vkp", "b.vkp", "c.vkp"},
                  "next build's patches");
      found.Equal(tree.Read("prog/" + kEarlierName), ExpectedMerged(), "next merged file");
      found.Equal(tree.Names("prog/Temp"), Lines{}, "staging folder after the next build");
      found.Equal(tree.Snapshot("src"), source, "source tree after the next build");

      ++points;
      if (found.empty()) {
        ++held;
      } else {
        ADD_FAILURE() << "operation " << k << " (" << ran[k - 1] << ") failing with "
                      << static_cast<int>(code) << ":\n"
                      << found.Text();
      }
    }
  }
  std::cout << "fault points: " << points << ", held: " << held << "\n";
  RecordProperty("fault_points", points);
  RecordProperty("held", held);
}

// A stop asked before any one operation of the build: the build ends stopped at the next patch
// it comes to, with nothing written and nothing staged, or, asked after the last, merges; either
// way the next build merges.
TEST_P(BuildFaultsTest, AStopBeforeAnyOperationLosesNothing) {
  const auto [leftover, keep_lines] = GetParam();
  size_t operations = 0;
  {
    TempTree tree;
    Lay(tree, leftover);
    RealDisk real;
    FaultyDisk counting(real);
    ASSERT_EQ(RunBuild(counting, tree, keep_lines, leftover).outcome, BuildOutcome::kMerged);
    operations = counting.log().size();
  }
  int stopped = 0;
  for (size_t k = 1; k <= operations; ++k) {
    SCOPED_TRACE(k);
    TempTree tree;
    Lay(tree, leftover);
    const auto source = tree.Snapshot("src");
    RealDisk real;
    const ProgramFolders folders{.program = tree.Folder("prog")};
    FaultyDisk disk(real);
    std::stop_source stop;
    disk.BeforeNth(static_cast<int>(k), [&stop] { stop.request_stop(); });
    BuildOptions options;
    options.keep_merged_lines = keep_lines;
    if (leftover) options.largest_held_patch = 4;
    options.cancel = stop.get_token();

    const BuildResult run = BuildFromFolder(disk, folders, tree.Path("src"), options);

    if (run.outcome == BuildOutcome::kCancelled) {
      ++stopped;
      EXPECT_EQ(tree.Read("prog/" + kEarlierName), kEarlier);
      EXPECT_EQ(tree.Names("prog"), (Lines{"Temp", "Temp.lock", kEarlierName}));
      // A build stops no sooner than its scan, after the staging folder was emptied.
      EXPECT_EQ(tree.Names("prog/Temp"), Lines{});
    } else {
      EXPECT_EQ(run.outcome, BuildOutcome::kMerged);
      EXPECT_EQ(tree.Read("prog/" + kEarlierName), ExpectedMerged());
    }
    EXPECT_EQ(tree.Snapshot("src"), source);
    const BuildResult next = RunBuild(real, tree);
    EXPECT_EQ(next.outcome, BuildOutcome::kMerged);
    EXPECT_EQ(tree.Read("prog/" + kEarlierName), ExpectedMerged());
    EXPECT_EQ(tree.Names("prog/Temp"), Lines{});
  }
  // A stop before the first operation, at least, is honoured.
  EXPECT_GT(stopped, 0);
}

INSTANTIATE_TEST_SUITE_P(Staging, BuildFaultsTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "WithALeftoverCopyOnDisk"
                                                                      : "Clean") +
                                  (std::get<1>(info.param) ? "KeepingLines" : "Streaming");
                         });

// The first build on a program folder that cannot hold a staging folder: its creation is not
// looked at, so the listing that empties it is what fails, before anything is copied.
TEST(StagingFolderFaultTest, AStagingFolderThatCannotBeCreatedEndsTheBuildBeforeTheScan) {
  TempTree tree;
  Lay(tree, false);
  std::filesystem::remove(tree.Path("prog/Temp"));
  const auto source = tree.Snapshot("src");
  RealDisk real;
  FaultyDisk disk(real);
  disk.FailWhen(test_support::Op::kMakeDirs, Spelled("prog/Temp"), IoError::kAccessDenied);

  const BuildResult run = RunBuild(disk, tree);

  EXPECT_EQ(run.outcome, BuildOutcome::kFailed);
  EXPECT_EQ(FailureOf(run), Failure(IoError::kFileNotFound, tree.Path("prog/Temp")));
  EXPECT_EQ(tree.Names("prog"), (Lines{"Temp.lock", kEarlierName}));
  EXPECT_EQ(tree.Read("prog/" + kEarlierName), kEarlier);
  EXPECT_EQ(tree.Snapshot("src"), source);
  for (const std::string& entry : disk.log()) EXPECT_FALSE(entry.starts_with("CopyFile")) << entry;
}

}  // namespace
}  // namespace sheaf
