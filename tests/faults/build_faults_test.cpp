// Every file-system and text-file operation of a small build fails once, with each code.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "build.h"
#include "fault_codes.h"
#include "faulty_disk.h"
#include "io_failure.h"
#include "merged_bytes.h"
#include "posix_disk.h"
#include "recording_report.h"
#include "temp_tree.h"

namespace sheaf {
namespace {

using testing::FaultyDisk;
using testing::kFaultCodes;
using testing::MergedBytes;
using testing::RecordingReport;
using testing::TempTree;
using Lines = std::vector<std::string>;
using Messages = std::vector<std::pair<MessageKind, std::string>>;

const std::string kEarlierName = "VadaZidid (3).vkp";
const std::string kEarlier = ";VadaZidid from an earlier build\r\n;\r\n;\r\n;\r\nold\r\n+0\r\n";
const std::string kLeftover = "left by a build that ended early\r\n";

std::string ExpectedMerged() {
  return MergedBytes(3, {"; a", "0001: 01 02", "", "+0", "b1", "b2", "+0", "c1", "+0"});
}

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

struct Outcome {
  int raised = 0;  // the I/O failure's code, 0 when none was raised
  std::string raised_text;
  RecordingReport report;
};

void RunBuild(Disk& disk, const TempTree& tree, Outcome& outcome) {
  try {
    BuildFromFolder(disk, outcome.report, tree.Path("src"));
  } catch (const IoFailure& failure) {
    outcome.raised = failure.code();
    outcome.raised_text = failure.what();
  }
}

// What a failure of one operation of the clean build's log must lead to.
enum class Expect { kFailure, kReadErrorBox, kMerged };

struct Step {
  std::string op;
  std::string path;
};

Step Parse(const std::string& entry) {
  const size_t space = entry.find(' ');
  return {entry.substr(0, space), entry.substr(space + 1)};
}

std::string StagedName(const std::string& entry) { return entry.substr(entry.rfind('/') + 1); }

Expect ExpectedFor(const Lines& log, size_t index) {
  const Step step = Parse(log[index]);
  if (step.op == "MakeDirs") return Expect::kMerged;  // its result is never looked at
  // After the merged file is in place only the clean-up runs, and it cannot fail the build;
  // nor can any deletion once patches are being copied: only emptying the staging folder
  // before the scan is checked.
  for (size_t i = 0; i < index; ++i) {
    const std::string earlier = Parse(log[i]).op;
    if (earlier == "Rename" || (earlier == "CopyFile" && step.op == "DeleteFile")) {
      return Expect::kMerged;
    }
  }
  // Only reading a staged copy opens it for reading; marking opens it for update.
  if (step.op == "OpenRead" && step.path.find("/Temp/") != std::string::npos) {
    return Expect::kReadErrorBox;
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

class BuildFaultsTest : public ::testing::TestWithParam<bool> {};

TEST_P(BuildFaultsTest, EveryOperationFailingOnceLosesNothing) {
  const bool leftover = GetParam();
  Lines log;
  {
    TempTree tree;
    Lay(tree, leftover);
    PosixDisk real(tree.Folder("prog"));
    FaultyDisk counting(real);
    Outcome clean;
    RunBuild(counting, tree, clean);
    ASSERT_EQ(clean.raised, 0) << clean.raised_text;
    ASSERT_EQ(tree.Read("prog/" + kEarlierName), ExpectedMerged());
    log = counting.log();
  }
  ASSERT_GT(log.size(), 40u);
  size_t enter_source = 0;
  while (Parse(log[enter_source]).op != "ChangeDir") ++enter_source;

  int points = 0;
  int held = 0;
  for (size_t k = 1; k <= log.size(); ++k) {
    const Expect expect = ExpectedFor(log, k - 1);
    for (const auto& [code, text] : kFaultCodes) {
      TempTree tree;
      Lay(tree, leftover);
      const auto source = tree.Snapshot("src");
      PosixDisk real(tree.Folder("prog"));
      FaultyDisk disk(real);
      disk.FailNth(static_cast<int>(k), code);
      Outcome run;
      RunBuild(disk, tree, run);

      Findings found;
      switch (expect) {
        case Expect::kFailure:
          found.Equal(run.raised, code, "failure code");
          found.Equal(run.raised_text, text, "failure text");
          found.Equal(run.report.messages, Messages{}, "boxes");
          found.Equal(tree.Read("prog/" + kEarlierName), kEarlier, "earlier merged file");
          break;
        case Expect::kReadErrorBox:
          found.Equal(run.raised_text, "", "failure");
          found.Equal(
              run.report.messages,
              Messages{{MessageKind::kError, "Ошибка доступа к файлу " + tree.Folder("prog") +
                                                 "/Temp/" + StagedName(log[k - 1])}},
              "boxes");
          found.Equal(tree.Read("prog/" + kEarlierName), kEarlier, "earlier merged file");
          break;
        case Expect::kMerged:
          found.Equal(run.raised_text, "", "failure");
          found.Equal(run.report.messages,
                      Messages{{MessageKind::kInformation, "Патчи были успешно собраны"}}, "boxes");
          found.Equal(tree.Read("prog/" + kEarlierName), ExpectedMerged(), "merged file");
          break;
      }
      found.Equal(tree.Names("prog"), Lines{"Temp", kEarlierName}, "program folder");
      found.Equal(tree.Snapshot("src"), source, "source tree");
      // A failed final clean-up may leave copies; the next build below must not mind them.
      bool cleanup_failed = false;
      for (size_t i = 0; i + 1 < k; ++i) cleanup_failed |= Parse(log[i]).op == "Rename";
      if (!cleanup_failed) {
        // Until the source folder has been entered, the staging folder is not touched.
        found.Equal(tree.Names("prog/Temp"),
                    k - 1 == enter_source && leftover ? Lines{"old.vkp"} : Lines{},
                    "staging folder");
      }

      Outcome next;
      RunBuild(real, tree, next);
      found.Equal(next.raised_text, "", "next build's failure");
      found.Equal(next.report.Names(), Lines{"a.vkp", "b.vkp", "c.vkp"}, "next build's patches");
      found.Equal(tree.Read("prog/" + kEarlierName), ExpectedMerged(), "next merged file");
      found.Equal(tree.Names("prog/Temp"), Lines{}, "staging folder after the next build");
      found.Equal(tree.Snapshot("src"), source, "source tree after the next build");

      ++points;
      if (found.empty()) {
        ++held;
      } else {
        ADD_FAILURE() << "operation " << k << " (" << log[k - 1] << ") failing with " << code
                      << ":\n"
                      << found.Text();
      }
    }
  }
  std::cout << "fault points: " << points << ", held: " << held << "\n";
  RecordProperty("fault_points", points);
  RecordProperty("held", held);
}

INSTANTIATE_TEST_SUITE_P(Staging, BuildFaultsTest, ::testing::Values(false, true),
                         [](const auto& info) {
                           return info.param ? "WithALeftoverCopy" : "Clean";
                         });

// The first build on a program folder that cannot hold a staging folder: its creation is not
// looked at, so the listing that empties it is what fails, before anything is copied.
TEST(StagingFolderFaultTest, AStagingFolderThatCannotBeCreatedEndsTheBuildBeforeTheScan) {
  TempTree tree;
  Lay(tree, false);
  std::filesystem::remove(tree.Path("prog/Temp"));
  const auto source = tree.Snapshot("src");
  PosixDisk real(tree.Folder("prog"));
  FaultyDisk disk(real);
  disk.FailWhen(testing::Op::kMakeDirs, "Temp", 5);
  Outcome run;

  RunBuild(disk, tree, run);

  EXPECT_EQ(run.raised_text, "File not found.");
  EXPECT_EQ(run.report.messages, Messages{});
  EXPECT_EQ(tree.Names("prog"), Lines{kEarlierName});
  EXPECT_EQ(tree.Read("prog/" + kEarlierName), kEarlier);
  EXPECT_EQ(tree.Snapshot("src"), source);
  for (const std::string& entry : disk.log()) EXPECT_FALSE(entry.starts_with("CopyFile")) << entry;
}

}  // namespace
}  // namespace sheaf
