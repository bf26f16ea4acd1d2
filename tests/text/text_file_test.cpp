#include "text/text_file.h"

#include <gtest/gtest.h>

#include "disk/io_failure.h"
#include "faulty_disk.h"
#include "io_error_printer.h"
#include "real_disk.h"
#include "temp_tree.h"
#include "text/text_lines.h"

namespace sheaf {
namespace {

using test_support::FaultyDisk;
using test_support::Op;
using test_support::RealDisk;
using test_support::TempTree;
using Lines = std::vector<std::string>;

// What `step` raised: the failure's code, or kNone when it went through.
template <class Step>
IoError Raised(Step&& step) {
  try {
    step();
  } catch (const IoFailure& failure) {
    return failure.code();
  }
  return IoError::kNone;
}

Lines ReadAll(Disk& disk, const std::string& path) {
  TextFile file(disk, path);
  file.Reset();
  Lines lines;
  for (;;) {
    if (file.Eof()) break;
    std::string line;
    file.ReadLine(line);
    lines.push_back(line);
  }
  file.Close();
  return lines;
}

struct ReadCase {
  const char* name;
  std::string bytes;
  Lines lines;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class TextReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TextReadTest, FollowsTheLineRules) {
  TempTree tree;
  RealDisk disk;
  tree.Write("f.txt", GetParam().bytes);
  EXPECT_EQ(ReadAll(disk, tree.Path("f.txt")), GetParam().lines);

  // The same lines arrive in a line list, byte for byte.
  TextFile file(disk, tree.Path("f.txt"));
  file.Reset();
  LineList list;
  file.ReadLines(list);
  ASSERT_EQ(list.Count(), GetParam().lines.size());
  for (size_t i = 0; i < list.Count(); ++i) EXPECT_EQ(list[i], GetParam().lines[i]);

  // Copied to another file, they come out as writing them one by one would write them.
  TextFile in(disk, tree.Path("f.txt"));
  TextFile out(disk, tree.Path("copy.txt"));
  in.Reset();
  out.Rewrite();
  in.CopyLinesTo(out);
  out.Close();
  std::string written;
  for (const std::string& line : GetParam().lines) written += line + "\r\n";
  EXPECT_EQ(tree.Read("copy.txt"), written);

  // Held in memory, the bytes split into the same lines.
  TextLines split(GetParam().bytes);
  Lines from_memory;
  for (std::string_view line; split.Next(line);) from_memory.emplace_back(line);
  EXPECT_EQ(from_memory, GetParam().lines);
}

// CR LF lines across the first buffer, then every other kind of line end in the same buffer.
std::string CrLfRunThenOthers() {
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += "ab\r\n";
  return bytes + "c\nd\r\n\re\r\r\n\nf";
}
Lines CrLfRunThenOthersLines() {
  Lines lines(20000, "ab");
  lines.insert(lines.end(), {"c", "d", "e", "", "f"});
  return lines;
}

const std::string kLong(200000, 'x');
const std::string kToBoundary(65535, 'y');  // puts a CR last in the first buffer

INSTANTIATE_TEST_SUITE_P(
    Cases, TextReadTest,
    ::testing::Values(ReadCase{"Empty", "", {}}, ReadCase{"NoLineEnd", "a", {"a"}},
                      ReadCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
                      ReadCase{"Lf", "a\nb", {"a", "b"}},
                      ReadCase{"TrailingEmptyLine", "a\r\n\r\n", {"a", ""}},
                      ReadCase{"OnlyLineEnds", "\n\r\n", {"", ""}},
                      ReadCase{"LoneCrDropped", "a\rb\n\r", {"ab", ""}},
                      ReadCase{"CrCrLf", "a\r\r\nb", {"a", "b"}},
                      ReadCase{"EndOfTextByte",
                               "a\r\nb\x1A"
                               "c\r\nd\r\n",
                               {"a", "b"}},
                      ReadCase{"EndOfTextFirst",
                               "\x1A"
                               "abc",
                               {}},
                      ReadCase{"EndOfTextAfterLineEnd", "a\r\n\x1A\r\n", {"a"}},
                      ReadCase{"CrBeforeEndOfText", "a\r\x1A", {"a"}},
                      ReadCase{"NulAndHighBytes",
                               std::string("a\0b\x80\xFF\r\n", 7),
                               {std::string("a\0b\x80\xFF", 5)}},
                      ReadCase{"LongLine", kLong + "\r\ny", {kLong, "y"}},
                      ReadCase{"CrLfAcrossBuffers", kToBoundary + "\r\nz", {kToBoundary, "z"}},
                      ReadCase{"LoneCrAtABufferEnd", kToBoundary + "\rz\r\n", {kToBoundary + "z"}},
                      ReadCase{"LfFirstInABuffer", kToBoundary + "y\nz", {kToBoundary + "y", "z"}},
                      ReadCase{"CrLfRunThenOthers", CrLfRunThenOthers(), CrLfRunThenOthersLines()}),
    [](const auto& info) { return info.param.name; });

TEST(TextFileTest, WritesEveryLineWithCrLf) {
  TempTree tree;
  RealDisk disk;
  const std::string big(100000, 'b');
  TextFile file(disk, tree.Path("out.txt"));
  file.Rewrite();
  for (std::string_view line : {std::string_view("first"), std::string_view(""),
                                std::string_view(big), std::string_view("\xEF\xE0")}) {
    file.WriteLine(line);
  }
  file.Close();
  EXPECT_EQ(tree.Read("out.txt"), "first\r\n\r\n" + big + "\r\n\xEF\xE0\r\n");

  // A name that is taken is never written over: the file stays as it was.
  EXPECT_EQ(Raised([&] { file.Rewrite().WriteLine("+0"); }), IoError::kFileExists);
  EXPECT_EQ(tree.Read("out.txt"), "first\r\n\r\n" + big + "\r\n\xEF\xE0\r\n");
}

TEST(TextFileTest, ReadingAtTheEndYieldsAnEmptyLineWithoutError) {
  TempTree tree;
  RealDisk disk;
  tree.Write("f.txt", "only\r\n");
  TextFile file(disk, tree.Path("f.txt"));
  std::string line;
  EXPECT_EQ(Raised([&] { file.Reset().ReadLine(line).ReadLine(line); }), IoError::kNone);
  EXPECT_EQ(line, "");
}

TEST(TextFileTest, AFailureRaisesNamingTheFileAndLeavesItUnopened) {
  TempTree tree;
  RealDisk disk;
  TextFile file(disk, tree.Path("missing.txt"));
  try {
    file.Reset();
    FAIL() << "a failed open must raise";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.code(), IoError::kFileNotFound);
    EXPECT_EQ(failure.path(), tree.Path("missing.txt"));
  }
  std::string line = "stale";
  EXPECT_EQ(Raised([&] { file.ReadLine(line); }), IoError::kNotOpenForInput);
  EXPECT_EQ(line, "");
}

TEST(TextFileTest, WriteAndReadFailuresCarryTheirCodes) {
  TempTree tree;
  RealDisk real;
  tree.Write("in.txt", "a\r\nb\r\n");

  FaultyDisk reads(real);
  reads.FailWhen(Op::kRead, "in.txt", IoError::kIoError);
  TextFile in(reads, tree.Path("in.txt"));
  in.Reset();
  EXPECT_EQ(Raised([&] { in.Eof(); }), IoError::kIoError);

  // A failed read in the middle of a file keeps the whole lines before it, never the part of a
  // line read before the failure.
  tree.Write("long.txt", std::string(70000, 'x') + "\r\n" + std::string(70000, 'y') + "\r\n");
  FaultyDisk later_reads(real);
  later_reads.FailWhen(Op::kRead, "long.txt", IoError::kIoError, 2);
  TextFile long_in(later_reads, tree.Path("long.txt"));
  long_in.Reset();
  LineList list;
  EXPECT_EQ(Raised([&] { long_in.ReadLines(list); }), IoError::kIoError);
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(list[0], std::string(70000, 'x'));

  // A write failure shows at the latest when the file is closed, never as success.
  FaultyDisk writes(real);
  writes.FailWhen(Op::kWrite, "out.txt", IoError::kDiskFull);
  TextFile out(writes, tree.Path("out.txt"));
  out.Rewrite();
  out.WriteLine("line");
  EXPECT_EQ(Raised([&] { out.Close(); }), IoError::kDiskFull);
}

}  // namespace
}  // namespace sheaf
