// A folder checked as a build would merge it: the tree it takes, and patches read whole and
// streamed, in its order.

#include "check/check_folder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "build_result.h"
#include "finding_text.h"
#include "merge/build.h"
#include "merge/held_patch.h"
#include "real_disk.h"
#include "temp_tree.h"

namespace sheaf {
namespace {

using Lines = std::vector<std::string>;
using test_support::FailureOf;
using test_support::Hex;
using test_support::RealDisk;
using test_support::Spelled;
using test_support::TempTree;
using test_support::Where;

// Every finding by the lines it names, kind by kind.
Lines Findings(const CheckResult& result) {
  const CheckReport& report = result.report;
  Lines lines;
  for (const auto* kind : {&report.overlaps, &report.double_writes}) {
    for (const Overwrite o : *kind) {
      lines.push_back((kind == &report.overlaps ? "overlap " : "double ") +
                      Where(report, o.earlier) + " " + Where(report, o.later) + " " + Hex(o.first) +
                      "-" + Hex(o.last));
    }
  }
  for (const OldBytesMismatch m : report.mismatches) {
    lines.push_back("changed " + Where(report, m.writer) + " " + Where(report, m.expecter) + " " +
                    Hex(m.first));
  }
  for (const LineFinding& f : report.not_understood) {
    lines.push_back("not understood " + Where(report, f.at));
  }
  if (result.firmware) {
    for (const FirmwareMismatch& m : result.firmware->differs) {
      lines.push_back("differs " + Where(report, m.line) + " " + Hex(m.first));
    }
    for (const OutsideFirmware& o : result.firmware->outside) {
      lines.push_back("outside " + Where(report, o.line) + " " + Hex(o.first) + " end " +
                      Hex(result.firmware->end));
    }
  }
  return lines;
}

// `count` data lines writing 11 over 00, one byte a line from `from`.
std::string ByteLines(uint32_t from, uint32_t count) {
  std::string text;
  char line[32];
  for (uint32_t i = 0; i < count; ++i) {
    text.append(line,
                static_cast<size_t>(std::snprintf(line, sizeof line, "%08X: 00 11\n", from + i)));
  }
  return text;
}

// A patch over the largest one held is streamed from where it is, one within it read whole:
// each keeps its own lines and byte ranges, whichever comes after which. a.vkp and c.vkp are
// streamed, b.vkp and d.vkp read whole.
TEST(CheckFolderTest, PatchesStreamedAndReadWholeKeepTheirOwnRanges) {
  TempTree tree;
  tree.MakeDir("prog");
  RealDisk disk;
  const ProgramFolders folders{.program = tree.Folder("prog")};
  const std::string a = ByteLines(0, 70000);
  const std::string c = "00000010: 22 33\n" + ByteLines(0x100000, 70000) + "hello\n";
  ASSERT_GT(a.size(), kLargestHeldPatch);
  ASSERT_GT(c.size(), kLargestHeldPatch);
  tree.Write("t/a.vkp", a);
  tree.Write("t/b.vkp", "00000010: 11 22\n");
  tree.Write("t/c.vkp", c);
  tree.Write("t/d.vkp", "00100005: 11 44\n00300000: 01\n");
  tree.Write("dump.bin", std::string(0x200000, '\0'));

  const CheckResult result =
      CheckFolder(disk, folders, tree.Path("t"), FirmwareDump{tree.Path("dump.bin"), 0});
  ASSERT_EQ(result.outcome, CheckOutcome::kChecked);
  EXPECT_EQ(Findings(result),
            (Lines{"overlap a.vkp:17 b.vkp:1 10-10", "overlap b.vkp:1 c.vkp:1 10-10",
                   "overlap c.vkp:7 d.vkp:1 100005-100005", "not understood c.vkp:70002",
                   "outside d.vkp:2 300000 end 200000"}));
  EXPECT_EQ(result.firmware->patches_fitting, 3u);
  const std::vector<uint64_t> data = {70000, 1, 70001, 2};
  ASSERT_EQ(result.report.patches.size(), data.size());
  for (size_t i = 0; i < data.size(); ++i) {
    EXPECT_EQ(result.report.patches[i].lines[static_cast<size_t>(LineKind::kData)], data[i]) << i;
  }
}

// The same through the checker alone: a patch fed line by line, its ranges taken as they come,
// then one read on its own.
TEST(CheckFolderTest, APatchAddedWholeEndsTheOneBeingFed) {
  PatchChecker checker;
  checker.BeginPatch("a.vkp");
  checker.AddLines(ByteLines(0, 10000));
  ParsedPatch b;
  b.Parse("b.vkp", "00000010: 11 22\n");
  checker.Add(b);
  const CheckResult result{CheckOutcome::kChecked, checker.Finish(), std::nullopt, std::nullopt};
  EXPECT_EQ(Findings(result), Lines{"overlap a.vkp:17 b.vkp:1 10-10"});
}

// Neither the staging folder nor a folder inside it is checked, however it is named: the check
// refuses it as a build does, by the path given, and touches nothing in it. A folder that holds
// the staging folder is checked without entering it.
TEST(CheckFolderTest, TheStagingFolderIsRefusedAsABuildRefusesIt) {
  TempTree tree;
  tree.Write("prog/Temp/user.vkp", "10: 00 01\r\n");
  tree.Write("prog/Temp/deeper/inner.vkp", "10: 00 02\r\n");
  tree.Write("prog/Patches/p.vkp", "10: 00 03\r\n");
  RealDisk disk;
  const ProgramFolders folders{.program = tree.Folder("prog")};
  Lines sources = {tree.Path("prog/Temp"), tree.Folder("prog") + Spelled("/Temp/"),
                   tree.Path("prog/Temp/deeper")};
#ifndef _WIN32
  std::filesystem::create_directory_symlink(tree.Path("prog/Temp/deeper"), tree.Path("via-link"));
  sources.push_back(tree.Path("via-link"));
#endif
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    const CheckResult checked = CheckFolder(disk, folders, source);
    EXPECT_EQ(checked.outcome, CheckOutcome::kFailed);
    ASSERT_TRUE(checked.failure);
    EXPECT_EQ(checked.failure->code(), IoError::kAccessDenied);
    EXPECT_EQ(checked.failure->path(), source);
    const BuildResult built = BuildFromFolder(disk, folders, source, {});
    EXPECT_EQ(built.outcome, BuildOutcome::kFailed);
    EXPECT_EQ(FailureOf(built), std::pair(checked.failure->code(), checked.failure->path()));
  }
  EXPECT_EQ(tree.Read("prog/Temp/user.vkp"), "10: 00 01\r\n");
  EXPECT_EQ(tree.Read("prog/Temp/deeper/inner.vkp"), "10: 00 02\r\n");

  const CheckResult holding = CheckFolder(disk, folders, tree.Path("prog"));
  ASSERT_EQ(holding.outcome, CheckOutcome::kChecked);
  ASSERT_EQ(holding.report.patches.size(), 1u);
  EXPECT_EQ(holding.report.patches[0].name, "p.vkp");
}

}  // namespace
}  // namespace sheaf
