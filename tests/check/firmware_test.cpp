#include "check/firmware.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "check/check_folder.h"
#include "faulty_disk.h"
#include "finding_text.h"
#include "hex_bytes.h"
#include "real_disk.h"
#include "temp_tree.h"

namespace sheaf {
namespace {

using Lines = std::vector<std::string>;
using Patches = std::vector<std::pair<std::string, std::string>>;
using test_support::FaultyDisk;
using test_support::Hex;
using test_support::HexBytes;
using test_support::Op;
using test_support::RealDisk;
using test_support::TempTree;
using test_support::Where;

// The findings against the firmware, and the check's own old bytes changed, which stand where
// an earlier line wrote.
Lines Findings(const CheckResult& result) {
  const CheckReport& report = result.report;
  Lines lines;
  for (const OldBytesMismatch m : report.mismatches) {
    lines.push_back("changed " + Where(report, m.expecter) + " " + Hex(m.first) + "-" +
                    Hex(m.last));
  }
  for (const FirmwareMismatch& m : result.firmware->differs) {
    lines.push_back("differs " + Where(report, m.line) + " " + Hex(m.first) + "-" + Hex(m.last) +
                    " expects " + HexBytes(m.expected) + " has " + HexBytes(m.firmware));
  }
  for (const OutsideFirmware& o : result.firmware->outside) {
    lines.push_back("outside " + Where(report, o.line) + " " + Hex(o.first) + "-" + Hex(o.last) +
                    " end " + Hex(result.firmware->end));
  }
  return lines;
}

struct FirmwareCase {
  const char* name;
  Patches patches;  // merged in the order of their names
  std::string dump;
  uint32_t base;
  Lines findings;
  uint64_t fitting;
};

const std::string kDump("\x00\x11\x22\x33\x44\x55\x66\x77", 8);

const std::vector<FirmwareCase> kCases = {
    {"fits",
     {{"a.vkp", "0: 0011 AABB\r\n4: 44 99\r\n"}, {"b.vkp", "6: 66 01\r\n"}},
     kDump,
     0,
     {},
     2},
    // The whole run of old bytes is shown, the byte that matches too.
    {"differs",
     {{"a.vkp", "1: 1122 FFFF\r\n"}, {"b.vkp", "3: 33 01\r\n4: 4499 0000\r\n"}},
     kDump,
     0,
     {"differs b.vkp:2 4-5 expects 4499 has 4455"},
     1},
    {"base and corrector",
     {{"a.vkp", "+800\r\n802: 22 01\r\n"}, {"b.vkp", "+FF0\r\n13: 00 01\r\n"}},
     kDump,
     0x1000,
     {"differs b.vkp:2 1003-1003 expects 00 has 33"},
     1},
    // Below the base, across the end (whose old bytes inside are not held against it), and new
    // bytes only past it.
    {"outside",
     {{"a.vkp", "FF: 00 01\r\n"},
      {"b.vkp", "105: 5566 0102\r\n"},
      {"c.vkp", "107: 1100 0102\r\n"},
      {"d.vkp", "200: 01\r\n"}},
     kDump,
     0x100,
     {"outside a.vkp:1 FF-FF end 108", "outside c.vkp:1 107-108 end 108",
      "outside d.vkp:1 200-200 end 108"},
     1},
    // Old bytes an earlier line wrote, of another patch or its own, are the check's; only the
    // bytes none wrote are held against the dump.
    {"in merge order",
     {{"a.vkp", "2: 22 AA\r\n"},
      {"b.vkp", "2: AA BB\r\n"},
      {"c.vkp", "2: 22 CC\r\n"},
      {"d.vkp", "1: 000000 DDDDDD\r\n"},
      {"e.vkp", "5: 55 EE\r\n5: 00 FF\r\n"}},
     kDump,
     0,
     {"changed c.vkp:1 2-2", "changed d.vkp:1 2-2", "changed e.vkp:2 5-5",
      "differs d.vkp:1 1-1 expects 00 has 11", "differs d.vkp:1 3-3 expects 00 has 33"},
     4},
    {"new bytes only",
     {{"a.vkp", "3: 99\r\n7: 0102\r\n"}, {"b.vkp", "0: 01\r\n"}},
     kDump,
     0,
     {"outside a.vkp:2 7-8 end 8"},
     1},
    // Old bytes longer than new ones are all held against the dump where no earlier line
    // wrote, and they write nothing: a later line's old bytes there are held against it too.
    {"old bytes past the new",
     {{"a.vkp", "2: 2233 AA\r\n4: 4400 AA\r\n"},
      {"b.vkp", "5: 00 BB\r\n"},
      {"c.vkp", "1: 11 CC\r\n5: 55 DD\r\n"}},
     kDump,
     0,
     {"changed c.vkp:2 5-5", "differs a.vkp:2 4-5 expects 4400 has 4455",
      "differs b.vkp:1 5-5 expects 00 has 55"},
     1},
    {"old bytes past the new and an earlier write",
     {{"a.vkp", "3: 33 AA\r\n"}, {"b.vkp", "2: 2200 BB\r\n"}},
     kDump,
     0,
     {"changed b.vkp:1 3-3"},
     2},
    {"old bytes past the dump's end",
     {{"a.vkp", "6: 6677 AA\r\n"}, {"b.vkp", "7: 7700 BB\r\n"}},
     kDump,
     0,
     {"outside b.vkp:1 7-8 end 8"},
     1},
    {"a dump of 0 bytes",
     {{"a.vkp", "10: 00 01\r\n"}, {"b.vkp", "F: 01\r\n"}},
     "",
     0x10,
     {"outside b.vkp:1 F-F end 10", "outside a.vkp:1 10-10 end 10"},
     0},
};

class FirmwareTest : public ::testing::Test {
 protected:
  FirmwareTest() : folders_{.program = tree_.Folder("prog")} { tree_.MakeDir("prog"); }

  // The case's patches in a tree of their own, checked against its dump.
  CheckResult Check(Disk& disk, const FirmwareCase& c, const std::string& folder) {
    for (const auto& [name, bytes] : c.patches) tree_.Write(folder + "/t/" + name, bytes);
    tree_.Write(folder + "/dump.bin", c.dump);
    return CheckFolder(disk, folders_, tree_.Path(folder + "/t"),
                       FirmwareDump{tree_.Path(folder + "/dump.bin"), c.base});
  }

  TempTree tree_;
  RealDisk disk_;
  ProgramFolders folders_;
};

// Each case read whole and, as some file systems give it, three bytes a read.
TEST_F(FirmwareTest, HoldsThePatchesAgainstTheDumpInMergeOrder) {
  for (const size_t piece : {size_t(0), size_t(3)}) {
    for (size_t i = 0; i < kCases.size(); ++i) {
      const FirmwareCase& c = kCases[i];
      SCOPED_TRACE(std::string(c.name) + ", read piece " + std::to_string(piece));
      FaultyDisk disk(disk_);
      disk.SetReadPiece(piece);
      const CheckResult result = Check(disk, c, std::to_string(piece) + "-" + std::to_string(i));
      ASSERT_EQ(result.outcome, CheckOutcome::kChecked);
      ASSERT_TRUE(result.firmware);
      EXPECT_EQ(Findings(result), c.findings);
      EXPECT_EQ(result.firmware->patches_fitting, c.fitting);
    }
  }
}

// Runs that cross from one read of the dump into the next, and the dump's last bytes; old bytes
// past the new ones across a read, which the next line's run shares, and such old bytes that
// fit, shared across a read by a run that differs.
TEST_F(FirmwareTest, ComparesAcrossReadsToTheDumpsEnd) {
  std::string dump(3 << 20, '\0');
  for (size_t i = 0; i < dump.size(); ++i) dump[i] = static_cast<char>(i % 251);
  const auto at = [&dump](size_t offset, size_t count) {
    return HexBytes(dump.substr(offset, count));
  };
  const FirmwareCase c{
      "large",
      {{"a.vkp", "FFFFC: " + at(0xFFFFC, 7) + "00 00\r\n" + "FFFFE: " + at(0xFFFFE, 4) +
                     " 00000000\r\n" + "1FFFFE: " + at(0x1FFFFE, 5) + " 00\r\n" +
                     "1FFFFF: " + at(0x1FFFFF, 2) + "00 000000\r\n" + "2FFFFD: " + at(0x2FFFFD, 3) +
                     " 000000\r\n"}},
      dump,
      0,
      {"differs a.vkp:1 FFFFC-100003 expects " + at(0xFFFFC, 7) + "00 has " + at(0xFFFFC, 8),
       "differs a.vkp:4 1FFFFF-200001 expects " + at(0x1FFFFF, 2) + "00 has " + at(0x1FFFFF, 3)},
      0};
  const CheckResult result = Check(disk_, c, "large");
  ASSERT_EQ(result.outcome, CheckOutcome::kChecked);
  EXPECT_EQ(Findings(result), c.findings);
}

// Of a dump read only as far as the lines reach, where it ends is told by its size: the end of
// a dump of 3 MiB is not where its first read of 1 MiB stopped.
TEST_F(FirmwareTest, TheEndOfADumpReadInPartIsItsOwn) {
  std::string dump(3 << 20, '\0');
  dump[0x10] = '\x22';
  const FirmwareCase c{"read in part",
                       {{"a.vkp", "800: 00 01\r\n1010: 22 33\r\n"}, {"b.vkp", "1011: 00 01\r\n"}},
                       dump,
                       0x1000,
                       {"outside a.vkp:1 800-800 end 301000"},
                       1};
  FaultyDisk disk(disk_);
  const CheckResult result = Check(disk, c, "part");
  ASSERT_EQ(result.outcome, CheckOutcome::kChecked);
  EXPECT_EQ(Findings(result), c.findings);
  EXPECT_EQ(result.firmware->patches_fitting, c.fitting);
  const auto reads = std::count_if(disk.log().begin(), disk.log().end(), [](const std::string& e) {
    return e.starts_with("Read ") && e.ends_with("dump.bin");
  });
  EXPECT_EQ(reads, 1);
}

TEST_F(FirmwareTest, ADumpThatCannotBeReadFailsTheCheckByItsName) {
  tree_.Write("t/a.vkp", "7: 77 01\r\n");
  const FirmwareDump missing{tree_.Path("missing.bin"), 0};
  CheckResult result = CheckFolder(disk_, folders_, tree_.Path("t"), missing);
  EXPECT_EQ(result.outcome, CheckOutcome::kFailed);
  ASSERT_TRUE(result.failure);
  EXPECT_EQ(result.failure->code(), IoError::kFileNotFound);
  EXPECT_EQ(result.failure->path(), missing.path);

  // A read that fails after the first.
  tree_.Write("dump.bin", kDump);
  FaultyDisk disk(disk_);
  disk.SetReadPiece(3);
  disk.FailWhen(Op::kRead, "dump.bin", IoError::kIoError, 1);
  result = CheckFolder(disk, folders_, tree_.Path("t"), FirmwareDump{tree_.Path("dump.bin"), 0});
  EXPECT_EQ(result.outcome, CheckOutcome::kFailed);
  ASSERT_TRUE(result.failure);
  EXPECT_EQ(result.failure->code(), IoError::kIoError);
  EXPECT_EQ(result.failure->path(), tree_.Path("dump.bin"));
  EXPECT_FALSE(result.firmware);

  // One whose size cannot be told.
  FaultyDisk unsized(disk_);
  unsized.FailWhen(Op::kSize, "dump.bin", IoError::kIoError);
  result = CheckFolder(unsized, folders_, tree_.Path("t"), FirmwareDump{tree_.Path("dump.bin"), 0});
  EXPECT_EQ(result.outcome, CheckOutcome::kFailed);
  ASSERT_TRUE(result.failure);
  EXPECT_EQ(result.failure->code(), IoError::kIoError);
  EXPECT_EQ(result.failure->path(), tree_.Path("dump.bin"));
}

#ifndef _WIN32
// A dump of 1 GiB, sparse where ftruncate makes it so (where it is not, this writes 1 GiB):
// read once in pieces, to its last bytes.
TEST_F(FirmwareTest, ADumpOfAGibibyteIsReadToItsEnd) {
  tree_.Write("t/a.vkp", "3FFFFFFE: 0000 0101\r\n40000000: 00 01\r\n3FFFFFF0: 01 02\r\n");
  tree_.Write("dump.bin", "");
  std::filesystem::resize_file(tree_.Path("dump.bin"), uint64_t(1) << 30);
  const CheckResult result =
      CheckFolder(disk_, folders_, tree_.Path("t"), FirmwareDump{tree_.Path("dump.bin"), 0});
  ASSERT_EQ(result.outcome, CheckOutcome::kChecked);
  EXPECT_EQ(Findings(result), (Lines{"differs a.vkp:3 3FFFFFF0-3FFFFFF0 expects 01 has 00",
                                     "outside a.vkp:2 40000000-40000000 end 40000000"}));
}

// A sparse dump of 1 TiB, where the file system holds one: read no further than the lines
// reach, and ending where the address space does.
TEST_F(FirmwareTest, ADumpOfATebibyteEndsWhereTheAddressesEnd) {
  tree_.Write("t/a.vkp", "FFF: 00 01\r\n1000: 00 01\r\n");
  tree_.Write("dump.bin", "");
  std::error_code error;
  std::filesystem::resize_file(tree_.Path("dump.bin"), uint64_t(1) << 40, error);
  if (error) GTEST_SKIP() << "no file of 1 TiB here: " << error.message();
  FaultyDisk disk(disk_);
  const CheckResult result =
      CheckFolder(disk, folders_, tree_.Path("t"), FirmwareDump{tree_.Path("dump.bin"), 0x1000});
  ASSERT_EQ(result.outcome, CheckOutcome::kChecked);
  EXPECT_EQ(Findings(result), Lines{"outside a.vkp:1 FFF-FFF end 100000000"});
  const auto reads = std::count_if(disk.log().begin(), disk.log().end(), [](const std::string& e) {
    return e.starts_with("Read ") && e.ends_with("dump.bin");
  });
  EXPECT_EQ(reads, 1);
}
#endif

TEST(FirmwareBaseTest, IsHexadecimalWithinThirtyTwoBits) {
  const std::vector<std::pair<std::string, std::optional<uint32_t>>> cases = {
      {"0", 0},
      {"0x1000", 0x1000},
      {"0XA0000000", 0xA0000000},
      {"a0000000", 0xA0000000},
      {"00000000FFFFFFFF", 0xFFFFFFFF},
      {"", std::nullopt},
      {"0x", std::nullopt},
      {"100000000", std::nullopt},
      {"-1", std::nullopt},
      {"0x 10", std::nullopt},
      {"10h", std::nullopt},
  };
  for (const auto& [text, base] : cases) EXPECT_EQ(ParseFirmwareBase(text), base) << text;
}

}  // namespace
}  // namespace sheaf
