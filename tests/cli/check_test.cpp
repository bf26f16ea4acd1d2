// The check of a patch tree, end to end through the command line.

#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli.h"
#include "failure_text.h"
#include "faulty_disk.h"
#include "real_disk.h"
#include "temp_tree.h"
#include "texts/texts.h"

namespace sheaf {
namespace {

using testing::CliFailure;
using testing::FaultyDisk;
using testing::Op;
using testing::RealDisk;
using testing::TempTree;

class CheckTest : public ::testing::Test {
 protected:
  CheckTest() : disk_(tree_.Folder("prog")) { tree_.MakeDir("prog"); }

  int Check(const std::string& folder) { return Run({"--check", tree_.Path(folder)}, disk_); }

  int Run(const std::vector<std::string>& args, Disk& disk) {
    out_.str("");
    err_.str("");
    return RunCli(args, disk, out_, err_);
  }

  TempTree tree_;
  RealDisk disk_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(CheckTest, ReportsWhatTheMergeWouldDoToTheBytes) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    int status;
    std::string report;
  };
  const std::string clean_summary =
      " read, 2 byte ranges written, 0 directives noted: 0 overlaps, 0 changed old bytes, 0 byte "
      "ranges written twice, 0 malformed lines, 0 lines not understood, 0 comments never closed\n";
  const std::vector<Case> cases = {
      {"apart",
       {{"t/a.vkp", "10: 00 01\r\n"}, {"t/b.vkp", "11: 00 01\n"}},
       kExitMerged,
       "2 patches" + clean_summary},
      {"the same bytes, in the merge's order, not the walk's",
       {{"t/z/a.vkp", "+100\r\n10: 00 01 ; first\r\n"}, {"t/b.vkp", "0x110: 0002\r\n"}},
       kExitConflicts,
       "overlap: a.vkp:2 and b.vkp:1 write 0x00000110\u20130x00000110\n"
       "2 patches read, 2 byte ranges written, 0 directives noted: 1 overlap, 0 changed old "
       "bytes, 0 byte ranges written twice, 0 malformed lines, 0 lines not understood, 0 "
       "comments never closed\n"},
      {"old bytes that an earlier patch changed",
       {{"t/a.vkp", "20: 0F 3C\r\n"}, {"t/b.vkp", "20: 0F 5A\r\n"}},
       kExitConflicts,
       "overlap: a.vkp:1 and b.vkp:1 write 0x00000020\u20130x00000020\n"
       "old bytes changed: b.vkp:1 expects 0F at 0x00000020\u20130x00000020, where a.vkp:1 "
       "wrote 3C\n"
       "2 patches read, 2 byte ranges written, 0 directives noted: 1 overlap, 1 changed old "
       "bytes, 0 byte ranges written twice, 0 malformed lines, 0 lines not understood, 0 "
       "comments never closed\n"},
      {"a patch of one name is taken once, the first found",
       {{"t/a.vkp", "30: 01\r\n"}, {"t/sub/a.vkp", "30: 02\r\n"}, {"t/b.vkp", "40: 01\r\n"}},
       kExitMerged,
       "2 patches" + clean_summary},
      {"within one patch, lines of doubt are warnings",
       {{"t/a.vkp", "50: 01\r\n50: 02\r\n51: 0\r\nhello\r\n#pragma x\r\n/* open\r\n"}},
       kExitMerged,
       "written twice: a.vkp:1 and a.vkp:2 write 0x00000050\u20130x00000050\n"
       "malformed: a.vkp:3: odd number of hexadecimal digits: 51: 0\n"
       "not understood: a.vkp:4: hello\n"
       "comment never closed: a.vkp:6\n"
       "1 patch read, 2 byte ranges written, 1 directive noted: 0 overlaps, 0 changed old bytes, "
       "1 byte range written twice, 1 malformed line, 1 line not understood, 1 comment never "
       "closed\n"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // Each tree a folder of its own.
    const std::string folder = "tree" + std::to_string(i);
    for (const auto& [path, bytes] : c.files) tree_.Write(folder + path.substr(1), bytes);
    EXPECT_EQ(Check(folder), c.status) << c.name;
    EXPECT_EQ(out_.str(), c.report) << c.name;
    EXPECT_EQ(err_.str(), "") << c.name;
  }
}

// A line not understood is shown as readable text whatever it holds: cut to whole characters
// where the kept bytes end inside one, and with what it holds unseen escaped.
TEST_F(CheckTest, ShowsALineNotUnderstoodAsItReads) {
  struct Case {
    const char* name;
    std::string line;
    std::string shown;
  };
  // 200 "Ж" in UTF-8, the length kept ending inside one; 256 "п" in UTF-8, shown for as many
  // bytes of Windows-1251.
  std::string zhe, pe;
  for (int i = 0; i < 200; ++i) zhe += "\xD0\x96";
  for (int i = 0; i < 256; ++i) pe += "\xD0\xBF";
  const std::vector<Case> cases = {
      {"UTF-8 cut between characters", zhe, zhe.substr(0, 256) + "..."},
      {"UTF-8 cut inside a character", "x" + zhe, "x" + zhe.substr(0, 254) + "..."},
      {"Windows-1251 cut at the length kept", std::string(300, '\xEF'), pe + "..."},
      {"a byte-order mark",
       "\xEF\xBB\xBF"
       "10: 01",
       "\\uFEFF10: 01"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string folder = "lines" + std::to_string(i);
    tree_.Write(folder + "/a.vkp", c.line + "\r\n");
    EXPECT_EQ(Check(folder), kExitMerged);
    EXPECT_EQ(out_.str().substr(0, out_.str().find('\n') + 1),
              "not understood: a.vkp:1: " + c.shown + "\n");
  }
}

TEST_F(CheckTest, WritesNothingAndSaysWhenThereIsNothingToCheck) {
  tree_.MakeDir("empty");
  EXPECT_EQ(Check("empty"), kExitNothingFound);
  EXPECT_EQ(err_.str(), "sheafwright-cli: В выбранной директории нет vkp патчей\n");
  EXPECT_EQ(Check("missing"), kExitFailure);
  EXPECT_EQ(err_.str(), "sheafwright-cli: " + tree_.Path("missing") + ": " +
                            CliFailure("File not found.", "No such file or directory") + "\n");

  tree_.Write("t/a.vkp", "10: 01\r\n");
  EXPECT_EQ(Check("t"), kExitMerged);
  // No staging folder, no lock, no merged file, no patch folder.
  EXPECT_EQ(tree_.Names("prog"), std::vector<std::string>{});
}

// Against a firmware dump, after the other findings: each kind by first address, and the
// summary ends with them and the patches that fit.
TEST_F(CheckTest, HoldsThePatchesAgainstAFirmwareDump) {
  tree_.Write("t/a.vkp", "10: 00 01\r\n");
  tree_.Write("t/b.vkp", "11: 99 02\r\n12: 03\r\nhello\r\n");
  tree_.Write("dump.bin", std::string("\x00\x11\x22", 3));
  tree_.Write("fits.bin", std::string("\x00\x99\x22", 3));
  struct Case {
    std::string dump;
    std::string base;
    int status;
    std::string findings;
    std::string counts;
  };
  const std::vector<Case> cases = {
      {"fits.bin", "10", kExitMerged, "",
       "0 firmware differences, 0 lines outside the firmware; "
       "2 patches fit the firmware wholly"},
      {"dump.bin", "0x10", kExitConflicts,
       "firmware differs: b.vkp:1 expects 99 at 0x00000011\u20130x00000011, the firmware has "
       "11\n",
       "1 firmware difference, 0 lines outside the firmware; 1 patch fits the firmware wholly"},
      {"dump.bin", "0X12", kExitConflicts,
       "outside firmware: a.vkp:1 writes 0x00000010\u20130x00000010, the firmware ends at "
       "0x00000015\n"
       "outside firmware: b.vkp:1 writes 0x00000011\u20130x00000011, the firmware ends at "
       "0x00000015\n",
       "0 firmware differences, 2 lines outside the firmware; 0 patches fit the firmware wholly"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dump + " at " + c.base);
    EXPECT_EQ(Run({"--check", "--firmware", tree_.Path(c.dump), "--base", c.base, tree_.Path("t")},
                  disk_),
              c.status);
    EXPECT_EQ(out_.str(),
              "not understood: b.vkp:3: hello\n" + c.findings +
                  "2 patches read, 3 byte ranges written, 0 directives noted: 0 overlaps, 0 "
                  "changed old bytes, 0 byte ranges written twice, 0 malformed lines, 1 line not "
                  "understood, 0 comments never closed, " +
                  c.counts + "\n");
    EXPECT_EQ(err_.str(), "");
  }
}

// A dump that cannot be read fails the check by its name, and then nothing of the report is
// printed: its findings against the firmware would be missing.
TEST_F(CheckTest, ADumpThatCannotBeReadIsAFailure) {
  tree_.Write("t/a.vkp", "10: 00 01\r\n");
  tree_.Write("dump.bin", std::string(0x20, '\0'));
  EXPECT_EQ(Run({"--check", "--firmware", tree_.Path("missing.bin"), tree_.Path("t")}, disk_),
            kExitFailure);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "sheafwright-cli: " + tree_.Path("missing.bin") + ": " +
                            CliFailure("File not found.", "No such file or directory") + "\n");

  FaultyDisk disk(disk_);
  disk.SetReadPiece(8);
  disk.FailWhen(Op::kRead, "dump.bin", IoError::kIoError, 1);
  EXPECT_EQ(Run({"--check", "--firmware", tree_.Path("dump.bin"), tree_.Path("t")}, disk),
            kExitFailure);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "sheafwright-cli: " + tree_.Path("dump.bin") + ": I/O error 1117.\n");
}

TEST_F(CheckTest, FirmwareOptionsOutOfPlaceAreUsageErrors) {
  tree_.Write("t/a.vkp", "10: 00 01\r\n");
  tree_.Write("dump.bin", "");
  const std::string dump = tree_.Path("dump.bin");
  const std::string t = tree_.Path("t");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--check", "--firmware", dump, "--base", "0x1G", t},
       "the base is hexadecimal, \"0x\" optional, at most FFFFFFFF: 0x1G\n"},
      {{"--check", "--firmware", dump, "--base", "100000000", t},
       "the base is hexadecimal, \"0x\" optional, at most FFFFFFFF: 100000000\n"},
      {{"--firmware", dump, t}, "--firmware goes with --check\n"},
      {{"--check", "--base", "10", t}, "--base goes with --firmware\n"},
      {{"--check", t, "--firmware"}, "missing value after --firmware\n"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(message);
    EXPECT_EQ(Run(args, disk_), kExitUsage);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), "sheafwright-cli: " + message + std::string(texts::kCliUsage));
  }
}

}  // namespace
}  // namespace sheaf
