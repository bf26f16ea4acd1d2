#include "check/patch_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "check/check_folder.h"
#include "faulty_disk.h"
#include "finding_text.h"
#include "hex_bytes.h"
#include "merge/held_patch.h"
#include "real_disk.h"
#include "temp_tree.h"
#include "text/text_lines.h"

namespace sheaf {
namespace {

using Lines = std::vector<std::string>;
using Patches = std::vector<std::pair<std::string, std::string>>;
using test_support::HexBytes;
using test_support::Where;

CheckReport Check(const Patches& patches, uint64_t wide_from = UINT32_MAX) {
  PatchChecker checker(wide_from);
  ParsedPatch parsed;
  for (const auto& [name, bytes] : patches) {
    parsed.Parse(name, bytes);
    checker.Add(parsed);
  }
  return checker.Finish();
}

std::string Range(uint32_t first, uint32_t last) {
  char text[32];
  std::snprintf(text, sizeof text, "%X-%X", first, last);
  return text;
}

// The findings as lines, kind by kind, in the report's order.
Lines Findings(const CheckReport& report) {
  Lines lines;
  for (const auto* kind : {&report.overlaps, &report.double_writes}) {
    for (const Overwrite o : *kind) {
      lines.push_back((kind == &report.overlaps ? "overlap " : "double ") +
                      Where(report, o.earlier) + " " + Where(report, o.later) + " " +
                      Range(o.first, o.last));
    }
  }
  for (const OldBytesMismatch m : report.mismatches) {
    lines.push_back("mismatch " + Where(report, m.writer) + " " + Where(report, m.expecter) + " " +
                    Range(m.first, m.last) + " expected " + HexBytes(m.expected) + " written " +
                    HexBytes(m.written));
  }
  for (const LineFinding& f : report.malformed) {
    lines.push_back("malformed " + Where(report, f.at) + " reason " +
                    std::to_string(static_cast<int>(f.malformation)) + " " + f.text);
  }
  for (const LineFinding& f : report.not_understood) {
    lines.push_back("not understood " + Where(report, f.at) + " " + f.text);
  }
  return lines;
}

struct CheckCase {
  const char* name;
  Patches patches;
  Lines findings;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class PatchCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(PatchCheckTest, FindsWhatThePatchesDoToOneAnother) {
  const CheckReport report = Check(GetParam().patches);
  EXPECT_EQ(Findings(report), GetParam().findings);
  // Lines and places past what a range holds in 32 bits, as patches of gigabytes have, kept
  // aside from the first range on and from the third.
  EXPECT_EQ(Check(GetParam().patches, 0), report);
  EXPECT_EQ(Check(GetParam().patches, 3), report);
}

// Patches "p0", "p1", ... that each write one byte at 0x10.
Patches OneHotByte(int count) {
  Patches patches;
  for (int i = 0; i < count; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "10: %02X\r\n", i);
    patches.emplace_back(std::string("p").append(std::to_string(i)), line);
  }
  return patches;
}

// "p0" and "p1" write 10 to 50, then "p2", "p3", ... each write 20: the short overlaps end, and
// are found, before the long one that comes first in the report.
Patches ShortOverlapsInALongOne(int count) {
  Patches patches(2, {"", "10: " + std::string(2 * 0x41, 'A') + "\n"});
  patches[0].first = "p0";
  patches[1].first = "p1";
  for (int i = 2; i < count; ++i)
    patches.emplace_back(std::string("p").append(std::to_string(i)), "20: 00\n");
  return patches;
}

Lines ShortOverlapsInALongOneFindings(int count) {
  Lines lines = {"overlap p0:1 p1:1 10-50"};
  for (int i = 2; i < count; ++i) {
    lines.push_back("overlap p" + std::to_string(i - 1) + ":1 p" + std::to_string(i) + ":1 20-20");
  }
  return lines;
}

// Each patch over the one before it, and never over an earlier one.
Lines OneHotByteFindings(int count) {
  Lines lines;
  for (int i = 1; i < count; ++i) {
    lines.push_back("overlap p" + std::to_string(i - 1) + ":1 p" + std::to_string(i) + ":1 10-10");
  }
  return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatchCheckTest,
    ::testing::Values(
        CheckCase{"OverlapWhoseOldBytesMatch",
                  {{"a", "+A0000000\r\n00389C10: 0F 3C\r\n00389C14: 0F 3C\r\n"},
                   {"b", ";b\n+A0000000\n00389C10: 3C11 4455\n"}},
                  {"overlap a:2 b:3 A0389C10-A0389C10"}},
        CheckCase{"OldBytesThatNoLongerMatch",
                  {{"a", "10: 0011 2233\n"}, {"b", "11: 33 44\n"}, {"c", ";c\n10: 00 55\n"}},
                  {"overlap a:1 c:2 10-10", "overlap a:1 b:1 11-11",
                   "mismatch a:1 c:2 10-10 expected 00 written 22"}},
        CheckCase{"EachWriteMeetsTheOneBeforeIt",
                  {{"a", "10: 01020304\n"},
                   {"b", "10: 01020304 05060708\n"},
                   {"c", "10: 01020304 090A0B0C\n"}},
                  {"overlap a:1 b:1 10-13", "overlap b:1 c:1 10-13",
                   "mismatch b:1 c:1 10-13 expected 01020304 written 05060708"}},
        CheckCase{"AWriteBetweenSplitsAPair",
                  {{"a", "10: 0001020304050607\n"},
                   {"b", "12: 0203 AAAA\n"},
                   {"c", "10: 0001020304050607 FFFFFFFFFFFFFFFF\n"}},
                  {"overlap a:1 c:1 10-11", "overlap a:1 b:1 12-13", "overlap b:1 c:1 12-13",
                   "overlap a:1 c:1 14-17", "mismatch b:1 c:1 12-13 expected 0203 written AAAA"}},
        CheckCase{"WritesWithinOnePatch",
                  {{"a", "10: 01\n20: 0102\n10: 02\n21: 05 03\n"}},
                  {"double a:1 a:3 10-10", "double a:2 a:4 21-21",
                   "mismatch a:2 a:4 21-21 expected 05 written 02"}},
        CheckCase{"CorrectorStartsAtZeroInEachPatch",
                  {{"a", "+100\n10: 01\n"}, {"b", "10: 02\n"}, {"c", "-10\n120: 03\n"}},
                  {"overlap a:2 c:2 110-110"}},
        CheckCase{"AdjacentRangesDoNotOverlap",
                  {{"a", "10: 0102\nFFFFFFFE: 01\n"}, {"b", "12: 03\n0F: 04\nFFFFFFFF: 02\n"}},
                  {}},
        CheckCase{"TheLastAddress",
                  {{"a", "FFFFFFF0: 00112233445566778899AABBCCDDEEFF\n"}, {"b", "FFFFFFFF: 02\n"}},
                  {"overlap a:1 b:1 FFFFFFFF-FFFFFFFF"}},
        CheckCase{"OnlyDataLinesWrite",
                  {{"a", "/* 10: 01\n10: 02 */\n#10: 03\n10: 0\n10 04\n"}, {"b", "10: 05\n"}},
                  {"malformed a:4 reason 3 10: 0", "not understood a:5 10 04"}},
        CheckCase{"AnOpenCommentEndsWithItsPatch",
                  {{"a", "/*\n"}, {"b", "10: 01\n10: 02\n"}},
                  {"double b:1 b:2 10-10"}},
        // Old bytes longer than new ones: overlaps and writes over the new ones, old bytes
        // changed over all the old ones, against the last write before the line there.
        CheckCase{"OldBytesPastTheNewMatch",
                  {{"a", "10: 0102\n"}, {"b", "10: 0102 AA\n"}},
                  {"overlap a:1 b:1 10-10"}},
        CheckCase{"OldBytesPastTheNewChangedWithNoOverlap",
                  {{"a", "11: 05\n"}, {"b", "10: 0102 AA\n"}},
                  {"mismatch a:1 b:1 11-11 expected 02 written 05"}},
        CheckCase{"OneRunOfChangedOldBytesGoesOnPastTheNew",
                  {{"a", "10: 0000\n"}, {"b", "10: 0001 AA\n"}},
                  {"overlap a:1 b:1 10-10", "mismatch a:1 b:1 10-11 expected 0001 written 0000"}},
        CheckCase{"OldBytesPastTheNewWithinOnePatch",
                  {{"a", "11: 05\n10: 0102 AA\n11: 02 03\n"}},
                  {"double a:1 a:3 11-11", "mismatch a:1 a:2 11-11 expected 02 written 05",
                   "mismatch a:1 a:3 11-11 expected 02 written 05"}},
        // Old bytes write nothing: a later line over them meets the write before.
        CheckCase{"OldBytesPastTheNewAreNoWrite",
                  {{"a", "10: 0102 AA\n"}, {"b", "11: 03\n"}, {"c", "11: 03 04\n"}},
                  {"overlap b:1 c:1 11-11"}},
        CheckCase{"AWriteBetweenSplitsOldBytesPastTheNew",
                  {{"a", "10: 00000000\n"}, {"b", "12: 07\n"}, {"c", "10: 00000000 AA\n"}},
                  {"overlap a:1 c:1 10-10", "overlap a:1 b:1 12-12",
                   "mismatch b:1 c:1 12-12 expected 00 written 07"}},
        // The sweep's two halves part at 12, the third range's first byte.
        CheckCase{"OldBytesPastTheNewAcrossTheHalves",
                  {{"p0", "10: 00000000000000\n"},
                   {"p1", "10: 00000001 AA\n"},
                   {"p2", "12: 00 00\n"},
                   {"p3", "20: 01\n"}},
                  {"overlap p0:1 p1:1 10-10", "overlap p0:1 p2:1 12-12",
                   "mismatch p0:1 p1:1 10-13 expected 00000001 written 00000000"}},
        CheckCase{"OldBytesPastTheNewBeginTheUpperHalf",
                  {{"p0", "10: 0000000000\n"},
                   {"p1", "11: 0001 00\n"},
                   {"p2", "12: 05\n"},
                   {"p3", "13: 06\n"}},
                  {"overlap p0:1 p1:1 11-11", "overlap p0:1 p2:1 12-12", "overlap p0:1 p3:1 13-13",
                   "mismatch p0:1 p1:1 11-12 expected 0001 written 0000"}},
        CheckCase{"OldBytesPastTheNewChangeWritersAcrossTheHalves",
                  {{"p0", "10: 0000000000\n"},
                   {"p1", "12: 01\n"},
                   {"p2", "13: 02\n"},
                   {"p3", "10: 0000000000 AA\n"}},
                  {"overlap p0:1 p3:1 10-10", "overlap p0:1 p1:1 12-12", "overlap p0:1 p2:1 13-13",
                   "mismatch p1:1 p3:1 12-12 expected 00 written 01",
                   "mismatch p2:1 p3:1 13-13 expected 00 written 02"}},
        // New bytes longer than old ones are malformed, and so are old bytes that would run
        // past the address space.
        CheckCase{
            "OldBytesWithinTheAddressSpace",
            {{"a", "10: AA 0102\nFFFFFFFF: 0102 AA\nFFFFFFFE: 0102 AA\n"}},
            {"malformed a:1 reason 4 10: AA 0102", "malformed a:2 reason 5 FFFFFFFF: 0102 AA"}},
        CheckCase{"OneHotByte", OneHotByte(40), OneHotByteFindings(40)},
        // Enough findings for the lists to be sorted on two threads.
        CheckCase{"ShortOverlapsInALongOne", ShortOverlapsInALongOne(10002),
                  ShortOverlapsInALongOneFindings(10002)}),
    [](const auto& info) { return info.param.name; });

TEST(PatchCheckerTest, CountsLinesOfEachKindPerPatch) {
  const CheckReport report =
      Check({{"a", "; c\n\n#pragma enable undo\n+10\n10: 01\n10: XX\n20: 0\nzz\n/* open\n"},
             {"b", "30: 02\n40: \"\"\n"}});
  ASSERT_EQ(report.patches.size(), 2u);
  EXPECT_EQ(report.patches[0].name, "a");
  EXPECT_EQ(report.patches[0].lines, (std::array<uint64_t, kLineKinds>{1, 2, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(report.patches[0].left_open.comment_line, 9u);
  EXPECT_EQ(report.patches[1].left_open.comment_line, 0u);
  // A line of an empty string writes no byte range: it counts with the empty lines.
  EXPECT_EQ(report.patches[1].lines, (std::array<uint64_t, kLineKinds>{1, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(report.Count(LineKind::kData), 2u);
  EXPECT_EQ(report.Count(LineKind::kComment), 2u);
}

// A patch of nothing but lines not understood lists a few of them, each cut short, and counts
// them all.
TEST(PatchCheckerTest, ListsAFewLinesOfAPatchOfGarbage) {
  std::string garbage;
  for (size_t i = 0; i < kLinesListed + 50; ++i) garbage += std::string(1000, 'g') + "\n";
  const CheckReport report = Check({{"garbage", garbage}, {"other", "zz\n10: 0\n"}});
  EXPECT_EQ(report.Count(LineKind::kNotUnderstood), kLinesListed + 51);
  ASSERT_EQ(report.not_understood.size(), kLinesListed + 1);
  EXPECT_EQ(report.not_understood[kLinesListed - 1].at, (PatchLineRef{0, kLinesListed}));
  EXPECT_EQ(report.not_understood[0].text, std::string(kLineTextKept, 'g'));
  EXPECT_EQ(report.not_understood[0].size, 1000u);
  EXPECT_EQ(report.not_understood[kLinesListed].at, (PatchLineRef{1, 1}));
  ASSERT_EQ(report.malformed.size(), 1u);
  EXPECT_EQ(report.malformed[0].at, (PatchLineRef{1, 2}));
}

// Fed line by line, patches give the report they give whole; a finished checker starts afresh.
TEST(PatchCheckerTest, LinesFedOneByOneReportAsTheWholePatch) {
  const Patches patches = {{"a", "+A0\r\n10: 01\r\nzz\r\n"}, {"b", "B0: 02 03\r\n/*"}};
  PatchChecker checker;
  ParsedPatch old;
  old.Parse("old", "10: 01\n");
  checker.Add(old);
  checker.Finish();
  checker.BeginPatch("a");
  for (const char* line : {"+A0", "10: 01", "zz"}) checker.AddLine(line);
  checker.BeginPatch("b");
  for (const char* line : {"B0: 02 03", "/*"}) checker.AddLine(line);
  const CheckReport by_line = checker.Finish();
  EXPECT_EQ(by_line, Check(patches));
  EXPECT_EQ(Findings(by_line),
            (Lines{"overlap a:2 b:1 B0-B0", "mismatch a:2 b:1 B0-B0 expected 02 written 01",
                   "not understood a:3 zz"}));
  EXPECT_EQ(by_line.patches[1].left_open.comment_line, 2u);
}

// Lines fed in pieces, each cut in two at every place and byte by byte, report as they do
// whole: the kept start of a long line, lengths, kinds and comments that span lines.
TEST(PatchCheckerTest, LinesInPiecesReportAsWhole) {
  const std::string garbage = std::string(kLineTextKept + 40, 'g') + "/* opened";
  const Patches patches = {
      {"a", "10: 0F 3C ; note\n" + garbage + "\n*/\n11: 01\n"},
      {"b", "10: 00 " + std::string(2 * kLineTextKept + 1, 'A') + "\n+A0\n-10: 0F 3C\n/* open"},
      {"c", "\n11: 02 03\n"}};
  const CheckReport whole = Check(patches);
  ASSERT_EQ(Findings(whole),
            (Lines{"overlap a:4 c:2 11-11", "mismatch a:4 c:2 11-11 expected 02 written 01",
                   "malformed b:1 reason 3 10: 00 " + std::string(kLineTextKept - 7, 'A'),
                   "malformed b:3 reason 12 -10: 0F 3C",
                   "not understood a:2 " + garbage.substr(0, kLineTextKept)}));
  size_t longest = 0;
  for (const auto& [name, bytes] : patches) longest = std::max(longest, bytes.size());
  // Cut at `cut`, or byte by byte past the longest line.
  for (size_t cut = 0; cut <= longest + 1; ++cut) {
    PatchChecker checker;
    for (const auto& [name, bytes] : patches) {
      checker.BeginPatch(name);
      TextLines lines(bytes);
      for (std::string_view line; lines.Next(line);) {
        if (cut > longest) {
          for (size_t i = 0; i < line.size(); ++i) checker.AddPiece(line.substr(i, 1));
        } else {
          checker.AddPiece(line.substr(0, std::min(cut, line.size())));
          checker.AddPiece(line.substr(std::min(cut, line.size())));
        }
        checker.EndLine();
      }
    }
    EXPECT_EQ(checker.Finish(), whole) << "cut at " << cut;
  }
}

// A patch too large to hold is read from where it is, a line in pieces: a line longer than the
// largest patch held, with a dropped CR and a comment opened at its end, then the end of text,
// reports as the same patch held whole.
TEST(PatchCheckerTest, AHugeLineOfALargePatchReportsAsHeldWhole) {
  test_support::TempTree tree;
  test_support::RealDisk disk;
  const ProgramFolders folders{.program = tree.Folder("prog")};
  tree.MakeDir("prog");
  const std::string line = std::string(kLineTextKept + 10, 'z') + "\r" +
                           std::string(kLargestHeldPatch, '\0') + " 10: 05 /* opened";
  const std::string patch = "+100\r\n10: 01\r\n" + line + "\r\n*/\r\n10: 04 05\r\n\x1A" + "20: 03";
  tree.Write("t/a.vkp", patch);
  const CheckResult result = CheckFolder(disk, folders, tree.Path("t"));
  ASSERT_EQ(result.outcome, CheckOutcome::kChecked);
  EXPECT_EQ(result.report, Check({{"a.vkp", patch}}));
  EXPECT_EQ(Findings(result.report),
            (Lines{"double a.vkp:2 a.vkp:5 110-110",
                   "mismatch a.vkp:2 a.vkp:5 110-110 expected 04 written 01",
                   "not understood a.vkp:3 " + std::string(kLineTextKept, 'z')}));
  ASSERT_EQ(result.report.not_understood.size(), 1u);
  EXPECT_EQ(result.report.not_understood[0].size, line.size() - 1);
  EXPECT_EQ(result.report.Count(LineKind::kData), 2u);
}

// A large patch of many lines is read from where it is, its lines whole where the buffer holds
// them and in pieces where they go on past it: with reads of any length, and so a buffer's end
// at every place of a line, a CR LF and a dropped CR among them, it reports as held whole.
TEST(PatchCheckerTest, ManyLinesOfALargePatchReportAsHeldWhole) {
  const std::string block =
      "10: 0F 3C\r\n; note\r\n\r\n0x20: 01\r02\n\n/* a\r\n\r\n*/ 30: 0A 0B\r\n"
      "-8\r\n40: 0F0\r\n+0\r\nzz\r\n#pragma\r\n\r\r\n";
  std::string patch;
  for (int i = 0; patch.size() <= kLargestHeldPatch; ++i) {
    // Lines of every length up to a few dozen bytes shift the block against the buffer.
    patch += block + std::string(static_cast<size_t>(i % 37), ' ') + "50: 0" +
             static_cast<char>('0' + i % 10) + "\r\n";
  }
  patch += "60: 01";  // the last line without its line end
  const CheckReport held = Check({{"a.vkp", patch}});
  ASSERT_GT(held.Count(LineKind::kData), 10000u);
  test_support::TempTree tree;
  tree.MakeDir("prog");
  tree.Write("t/a.vkp", patch);
  test_support::RealDisk real;
  const ProgramFolders folders{.program = tree.Folder("prog")};
  for (const size_t piece : {size_t(0), size_t(1000), size_t(65535), size_t(65537)}) {
    SCOPED_TRACE("reads of " + std::to_string(piece));
    test_support::FaultyDisk disk(real);
    disk.SetReadPiece(piece);
    const CheckResult result = CheckFolder(disk, folders, tree.Path("t"));
    ASSERT_EQ(result.outcome, CheckOutcome::kChecked);
    EXPECT_EQ(result.report, held);
  }
}

}  // namespace
}  // namespace sheaf
