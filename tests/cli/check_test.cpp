// The check of a patch tree, end to end through the command line.

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/cli.h"
#include "cli_fixture.h"
#include "failure_text.h"
#include "faulty_disk.h"
#include "real_disk.h"
#include "temp_tree.h"
#include "words/words.h"

namespace sheaf {
namespace {

using nlohmann::json;
using test_support::CliFailure;
using test_support::FaultyDisk;
using test_support::Op;
using test_support::RealDisk;
using test_support::TempTree;

// Each test writes files under tree_, runs the command line through Run on a disk of its choice,
// and reads out_ and err_ afterwards as holding that run's output alone, which the repeated runs
// below rely on.
class CheckTest : public test_support::CliFixture {
 protected:
  // Runs a text-report check of one folder of the temporary tree through the real disk and gives
  // back the exit status.
  int Check(const std::string& folder) { return Run({"--check", tree_.Path(folder)}, disk_); }

  // The JSON report of a check, parsed back; each finding on a line of its own.
  json CheckJson(std::vector<std::string> args, int status) {
    // The mode flags go in front, so callers pass only what follows them, such as the folder or
    // the firmware options.
    args.insert(args.begin(), {"--check", "--json"});
    EXPECT_EQ(Run(args, disk_), status);
    // In JSON mode these cases print nothing on standard error; a failure would print a message
    // there and a status-only document on standard output.
    EXPECT_EQ(err_.str(), "");
    const std::string text = out_.str();
    json document = json::parse(text);
    // The count of newlines pins the layout: with no findings the document is a single line, and
    // otherwise it has the findings plus two more, so two findings give four newlines.
    const auto lines = std::count(text.begin(), text.end(), '\n');
    EXPECT_EQ(lines, document["findings"].empty() ? 1 : document["findings"].size() + 2);
    return document;
  }
};

// Each case is a tree of patches, the exit status expected, and the whole text report printed to
// standard output.
TEST_F(CheckTest, ReportsWhatTheMergeWouldDoToTheBytes) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    int status;
    std::string report;
  };
  // The summary shared by the cases that report nothing, after their count of patches.
  const std::string clean_summary =
      " read, 2 byte ranges written, 0 directives noted: 0 overlaps, 0 changed old bytes, 0 byte "
      "ranges written twice, 0 malformed lines, 0 lines not understood, 0 comments never closed\n";
  const std::vector<Case> cases = {
      {"apart",
       {{"t/a.vkp", "10: 00 01\r\n"}, {"t/b.vkp", "11: 00 01\n"}},
       kExitDone,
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
       kExitDone,
       "2 patches" + clean_summary},
      {"within one patch, lines of doubt are warnings",
       {{"t/a.vkp", "50: 01\r\n50: 02\r\n51: 0\r\nhello\r\n#pragma enable undo\r\n/* open\r\n"}},
       kExitDone,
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
    // substr(1) drops the leading "t", so "t/a.vkp" is written as "tree0/a.vkp" for the first
    // case.
    for (const auto& [path, bytes] : c.files) tree_.Write(folder + path.substr(1), bytes);
    EXPECT_EQ(Check(folder), c.status) << c.name;
    EXPECT_EQ(out_.str(), c.report) << c.name;
    EXPECT_EQ(err_.str(), "") << c.name;
  }
}

// A line not understood is shown as readable text whatever it holds: cut to whole characters
// where the kept bytes end inside one, and with what it holds unseen escaped.
TEST_F(CheckTest, ShowsALineNotUnderstoodAsItReads) {
  // Each case gives the bytes of one line and how the report shows it after "not understood:
  // a.vkp:1: ".
  struct Case {
    const char* name;
    std::string line;
    std::string shown;
  };
  // 200 "Ж" in UTF-8, the length kept ending inside one; 256 "п" in UTF-8, shown for as many
  // bytes of Windows-1251.
  std::string zhe, pe;
  // zhe is 400 bytes of two-byte characters, so a cut at 256 bytes falls between characters and
  // keeps 128 of them. With "x" in front, byte 256 is the first byte of a character, and the cut
  // keeps x and 254 bytes, 255 in all.
  for (int i = 0; i < 200; ++i) zhe += "\xD0\x96";
  // Each of the 256 bytes kept from the 300-byte Windows-1251 line becomes a two-byte "п", so the
  // shown text is 512 bytes long before the "...".
  for (int i = 0; i < 256; ++i) pe += "\xD0\xBF";
  const std::vector<Case> cases = {
      {"UTF-8 cut between characters", zhe, zhe.substr(0, 256) + "..."},
      {"UTF-8 cut inside a character", std::string("x") + zhe,
       std::string("x") + zhe.substr(0, 254) + "..."},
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
    // Each line ends in CRLF, as the patches elsewhere do.
    tree_.Write(folder + "/a.vkp", c.line + "\r\n");
    EXPECT_EQ(Check(folder), kExitDone);
    // Only the first line of the report is compared; the summary after it is not.
    EXPECT_EQ(out_.str().substr(0, out_.str().find('\n') + 1),
              "not understood: a.vkp:1: " + c.shown + "\n");
  }
}

TEST_F(CheckTest, WritesNothingAndSaysWhenThereIsNothingToCheck) {
  tree_.MakeDir("empty");
  EXPECT_EQ(Check("empty"), kExitNothingFound);
  EXPECT_EQ(err_.str(), "sheafwright-cli: В выбранной директории нет vkp патчей\n");
  // The message joins the path and the failure text built by CliFailure.
  EXPECT_EQ(Check("missing"), kExitFailure);
  EXPECT_EQ(err_.str(), "sheafwright-cli: " + tree_.Path("missing") + ": " +
                            CliFailure("File not found.", "No such file or directory") + "\n");

  // A patch is added so that a successful check, not only a refused one, can be shown to leave the
  // program folder as it was.
  tree_.Write("t/a.vkp", "10: 01\r\n");
  EXPECT_EQ(Check("t"), kExitDone);
  // No staging folder, no lock, no merged file, no patch folder.
  EXPECT_EQ(tree_.Names("prog"), std::vector<std::string>{});
}

// A folder that a build refuses to merge is refused by the check, by the same words: the
// staging folder, or one inside it.
TEST_F(CheckTest, RefusesTheFolderABuildRefuses) {
  tree_.Write("prog/Temp/x/a.vkp", "10: 00 01\r\n");
  // The staging folder is refused, and so is any folder inside it.
  for (const std::string& folder : {tree_.Path("prog/Temp/x"), tree_.Path("prog/Temp")}) {
    SCOPED_TRACE(folder);
    const std::string refused = "sheafwright-cli: " + folder + ": File access denied.\n";
    EXPECT_EQ(Run({"--check", folder}, disk_), kExitFailure);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), refused);
    // Without --check the same folder goes to a build, which must fail with the same words.
    EXPECT_EQ(Run({folder}, disk_), kExitFailure);
    EXPECT_EQ(err_.str(), refused);
  }
  // Neither the check nor the build touched the patch inside the staging folder.
  EXPECT_EQ(tree_.Read("prog/Temp/x/a.vkp"), "10: 00 01\r\n");
}

// Against a firmware dump, after the other findings: each kind by first address, and the
// summary ends with them and the patches that fit.
TEST_F(CheckTest, HoldsThePatchesAgainstAFirmwareDump) {
  // a.vkp expects 00 at 0x10, b.vkp expects 99 at 0x11, and "12: 03" gives no old byte, so that
  // line is never compared with the dump, though it counts as a byte range.
  tree_.Write("t/a.vkp", "10: 00 01\r\n");
  tree_.Write("t/b.vkp", "11: 99 02\r\n12: 03\r\nhello\r\n");
  // dump.bin holds 00 11 22 and fits.bin 00 99 22. At base 0x10 they cover 0x10 to 0x12, so only
  // the byte at 0x11 decides whether b.vkp fits.
  tree_.Write("dump.bin", std::string("\x00\x11\x22", 3));
  tree_.Write("fits.bin", std::string("\x00\x99\x22", 3));
  struct Case {
    std::string dump;
    std::string base;
    int status;
    std::string findings;
    std::string counts;
  };
  // The base is read as hexadecimal with or without "0x" or "0X". At 0x12 the three bytes end at
  // 0x12 + 3 = 0x15, leaving a.vkp's 0x10 and b.vkp's 0x11 outside.
  const std::vector<Case> cases = {
      {"fits.bin", "10", kExitDone, "",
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
    // The folder comes after the firmware options here, and the firmware counts are joined onto
    // the same summary line after a comma.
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
  // dump.bin exists here, but the first run names a missing file, so it is the missing name that
  // is reported.
  tree_.Write("dump.bin", std::string(0x20, '\0'));
  EXPECT_EQ(Run({"--check", "--firmware", tree_.Path("missing.bin"), tree_.Path("t")}, disk_),
            kExitFailure);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "sheafwright-cli: " + tree_.Path("missing.bin") + ": " +
                            CliFailure("File not found.", "No such file or directory") + "\n");

  FaultyDisk disk(disk_);
  // With reads cut to 8-byte pieces, the 32-byte dump takes more than one read, and the failure
  // set on reads of dump.bin ends the check with the dump's path and the disk error.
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
  // Each case pairs its arguments with the message printed before the usage text. "0x1G" is not
  // hexadecimal, and "100000000" is one digit longer than FFFFFFFF allows.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--check", "--firmware", dump, "--base", "0x1G", t},
       "the base is hexadecimal, \"0x\" optional, at most FFFFFFFF: 0x1G\n"},
      {{"--check", "--firmware", dump, "--base", "100000000", t},
       "the base is hexadecimal, \"0x\" optional, at most FFFFFFFF: 100000000\n"},
      {{"--firmware", dump, t}, "--firmware goes with --check\n"},
      {{"--check", "--base", "10", t}, "--base goes with --firmware\n"},
      {{"--check", t, "--firmware"}, "missing value after --firmware\n"},
      // Which of two was meant is not guessed.
      {{"--check", "--firmware", dump, "--firmware", dump, t}, "option given twice: --firmware\n"},
      {{"--check", "--firmware", dump, "--base", "10", t, "--base", "10"},
       "option given twice: --base\n"},
      {{"--check", "--base", "10", "--firmware", dump, "--base", "20", t},
       "option given twice: --base\n"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(message);
    EXPECT_EQ(Run(args, disk_), kExitUsage);
    EXPECT_EQ(out_.str(), "");
    // Every usage error prints the message followed by the whole usage text.
    EXPECT_EQ(err_.str(), "sheafwright-cli: " + message + std::string(words::kCliUsage));
  }
}

TEST_F(CheckTest, WritesTheReportAsOneJsonDocument) {
  tree_.Write("t/a.vkp", "20: 0F 3C\r\n50: 01\r\n50: 02\r\n51: 0\r\nhello\r\n/* open\r\n");
  tree_.Write("t/b.vkp", "20: 0F 5A\r\n");
  const json document = CheckJson({tree_.Path("t")}, kExitConflicts);
  // "length" is the byte length of the line's text, 5 for both "51: 0" and "hello".
  EXPECT_EQ(document["findings"], json::parse(R"([
    {"kind": "overlap", "earlier": {"patch": "a.vkp", "line": 1},
     "later": {"patch": "b.vkp", "line": 1}, "first": "0x00000020", "last": "0x00000020"},
    {"kind": "old bytes changed", "at": {"patch": "b.vkp", "line": 1}, "first": "0x00000020",
     "last": "0x00000020", "expected": "0F", "writer": {"patch": "a.vkp", "line": 1},
     "written": "3C"},
    {"kind": "written twice", "earlier": {"patch": "a.vkp", "line": 2},
     "later": {"patch": "a.vkp", "line": 3}, "first": "0x00000050", "last": "0x00000050"},
    {"kind": "malformed", "at": {"patch": "a.vkp", "line": 4},
     "problem": "odd number of hexadecimal digits", "text": "51: 0", "length": 5},
    {"kind": "not understood", "at": {"patch": "a.vkp", "line": 5}, "text": "hello",
     "length": 5},
    {"kind": "comment never closed", "at": {"patch": "a.vkp", "line": 6}}
  ])"));
  // Worst first: the changed old bytes between a and b before a's bytes written twice.
  EXPECT_EQ(document["pairs"], json::parse(R"([
    {"patch": "a.vkp", "other": "b.vkp", "overlaps": 1, "changed_old_bytes": 1,
     "written_twice": 0},
    {"patch": "a.vkp", "other": "a.vkp", "overlaps": 0, "changed_old_bytes": 0,
     "written_twice": 1}
  ])"));
  // "templates" and "left_on" are zero here, and the JSON summary gives them though the text
  // summary does not.
  EXPECT_EQ(document["summary"], json::parse(R"({
    "patches": 2, "byte_ranges": 4, "directives": 0, "overlaps": 1, "changed_old_bytes": 1,
    "written_twice": 1, "malformed": 1, "not_understood": 1, "comments_never_closed": 1,
    "templates": 0, "left_on": 0,
    "text": "2 patches read, 4 byte ranges written, 0 directives noted: 1 overlap, 1 changed old bytes, 1 byte range written twice, 1 malformed line, 1 line not understood, 1 comment never closed"
  })"));
  // The document carries the exit status and its meaning, alongside what the process returns.
  EXPECT_EQ(document["status"], kExitConflicts);
  EXPECT_EQ(
      document["meaning"],
      "overlaps, changed old bytes, or old bytes or lines that do not fit the firmware found");

  // The summary's text is the text report's last line.
  EXPECT_EQ(Check("t"), kExitConflicts);
  // The same tree checked again as text must hold the JSON summary's text as a whole line.
  EXPECT_NE(
      out_.str().find(std::string("\n") + document["summary"]["text"].get<std::string>() + "\n"),
      std::string::npos);
}

TEST_F(CheckTest, WritesTheFindingsAgainstAFirmwareDumpAsJson) {
  tree_.Write("t/a.vkp", "10: 00 01\r\n");
  tree_.Write("t/b.vkp", "11: 99 02\r\n12: 03\r\n");
  tree_.Write("dump.bin", std::string("\x00\x11\x22", 3));
  // At base 0x10 only b.vkp's expected 99 meets the dump's 11. At 0x12 both lines before the base
  // are outside, ending at 0x12 + 3 = 0x15.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"10", R"([{"kind": "firmware differs", "at": {"patch": "b.vkp", "line": 1},
                  "first": "0x00000011", "last": "0x00000011", "expected": "99",
                  "firmware": "11"}])"},
      {"0x12", R"([{"kind": "outside firmware", "at": {"patch": "a.vkp", "line": 1},
                    "first": "0x00000010", "last": "0x00000010", "ends": "0x00000015"},
                   {"kind": "outside firmware", "at": {"patch": "b.vkp", "line": 1},
                    "first": "0x00000011", "last": "0x00000011", "ends": "0x00000015"}])"},
  };
  for (const auto& [base, findings] : cases) {
    SCOPED_TRACE(base);
    const json document = CheckJson(
        {"--firmware", tree_.Path("dump.bin"), "--base", base, tree_.Path("t")}, kExitConflicts);
    EXPECT_EQ(document["findings"], json::parse(findings));
    const json& summary = document["summary"];
    EXPECT_EQ(summary["firmware_differences"], base == "10" ? 1 : 0);
    EXPECT_EQ(summary["outside_firmware"], base == "10" ? 0 : 2);
    EXPECT_EQ(summary["patches_fitting_firmware"], base == "10" ? 1 : 0);
    // A patch appears in "pairs" against the firmware only when it has a finding there: at base
    // 0x10 a.vkp fits and has no entry, while b.vkp has one at both bases.
    const std::string a_outside = base == "10" ? "" : R"({"patch": "a.vkp", "firmware": true,
      "overlaps": 0, "changed_old_bytes": 0, "written_twice": 0, "firmware_differences": 0,
      "outside_firmware": 1},)";
    EXPECT_EQ(document["pairs"], json::parse("[" + a_outside + R"({"patch": "b.vkp",
      "firmware": true, "overlaps": 0, "changed_old_bytes": 0, "written_twice": 0,
      "firmware_differences": )" + (base == "10" ? "1" : "0") +
                                             R"(, "outside_firmware": )" +
                                             (base == "10" ? "0" : "1") + "}]"));
  }
}

// Where the firmware ends is the dump's end, in both reports, however little of it was read.
TEST_F(CheckTest, TellsWhereTheWholeDumpEnds) {
  tree_.Write("t/a.vkp", "800: 00 01\r\n1000: 00 01\r\n");
  // 3 << 20 is 0x300000 bytes, so the firmware ends at 0x1000 + 0x300000 = 0x301000.
  tree_.Write("dump.bin", std::string(3 << 20, '\0'));
  const std::vector<std::string> args = {"--firmware", tree_.Path("dump.bin"), "--base", "1000",
                                         tree_.Path("t")};
  const json document = CheckJson(args, kExitConflicts);
  EXPECT_EQ(document["findings"], json::parse(R"([{"kind": "outside firmware",
    "at": {"patch": "a.vkp", "line": 1}, "first": "0x00000800", "last": "0x00000800",
    "ends": "0x00301000"}])"));
  std::vector<std::string> text = args;
  // CheckJson adds "--check" itself, so the text run must add it here.
  text.insert(text.begin(), "--check");
  EXPECT_EQ(Run(text, disk_), kExitConflicts);
  EXPECT_EQ(out_.str().substr(0, out_.str().find('\n') + 1),
            "outside firmware: a.vkp:1 writes 0x00000800\u20130x00000800, the firmware ends at "
            "0x00301000\n");
}

// What is not UTF-8 is shown as the text report reads it, and kept to the byte beside that;
// what is, is kept as it is, escaped by JSON's rules only.
TEST_F(CheckTest, KeepsEveryByteOfNamesAndLinesInJson) {
  struct Case {
    const char* name;
    std::string line;
    std::string text;
    std::string text_bytes;  // empty: none given
    uint64_t length;
  };
  std::string zhe, pe, ef;
  for (int i = 0; i < 200; ++i) zhe += "\xD0\x96";
  for (int i = 0; i < 256; ++i) pe += "\xD0\xBF", ef += "EF";
  // "text" shows a Windows-1251 line read into UTF-8, and "text_bytes" gives its raw bytes as hex,
  // both kept to 256 bytes while "length" is that of the whole line: 300 for the cut case. UTF-8
  // lines get no "text_bytes", and a tab, quote or backslash stays as it is. The cut UTF-8 line
  // keeps 255 of its 401 bytes. Neither report adds "..." in JSON.
  const std::vector<Case> cases = {
      {"Windows-1251", "\xEF\xF0\xE8\x01", "\xD0\xBF\xD1\x80\xD0\xB8\x01", "EFF0E801", 4},
      {"Windows-1251 cut", std::string(300, '\xEF'), pe, ef, 300},
      {"UTF-8 with controls", "\xD0\x96\t\"\\", "\xD0\x96\t\"\\", "", 5},
      {"UTF-8 cut inside a character", std::string("x") + zhe,
       std::string("x") + zhe.substr(0, 254), "", 401},
  };
  // On Windows names are UTF-16 and reach the check as UTF-8.
#ifdef _WIN32
  const std::string name = "a.vkp";
#else
  // This name's bytes are not UTF-8, so "patch" shows them read as Windows-1251 and "patch_bytes"
  // keeps them as hex, ".vkp" included.
  const std::string name = "\xCF\xE0\xF2\xF7.vkp";
#endif
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string folder = "lines" + std::to_string(i);
    tree_.Write(folder + "/" + name, c.line + "\r\n");
    // The only finding is the line not understood, a warning, so the check ends kExitDone.
    const json finding = CheckJson({tree_.Path(folder)}, kExitDone)["findings"].at(0);
    EXPECT_EQ(finding["text"], c.text);
    EXPECT_EQ(finding.contains("text_bytes"), !c.text_bytes.empty());
    if (!c.text_bytes.empty()) {
      EXPECT_EQ(finding["text_bytes"], c.text_bytes);
    }
    EXPECT_EQ(finding["length"], c.length);
#ifndef _WIN32
    EXPECT_EQ(finding["at"], json::parse(R"({"patch": "Патч.vkp", "patch_bytes": "CFE0F2F72E766B70",
                                             "line": 1})"));
#endif
  }
}

// A check with nothing to report on still writes a document, with its status alone, after the
// message on standard error; a usage error writes none.
TEST_F(CheckTest, WritesTheStatusAsJsonWhenThereIsNoReport) {
  tree_.MakeDir("empty");
  tree_.Write("t/a.vkp", "10: 01\r\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string meaning;
    std::string message;
  };
  // Each case ends before a report can be made, because there are no patches, the folder is
  // missing, or the dump is missing.
  const std::vector<Case> cases = {
      {{tree_.Path("empty")},
       kExitNothingFound,
       "no patches found",
       "В выбранной директории нет vkp патчей"},
      {{tree_.Path("missing")},
       kExitFailure,
       "failure, told on standard error",
       tree_.Path("missing") + ": " + CliFailure("File not found.", "No such file or directory")},
      {{"--firmware", tree_.Path("missing.bin"), tree_.Path("t")},
       kExitFailure,
       "failure, told on standard error",
       tree_.Path("missing.bin") + ": " +
           CliFailure("File not found.", "No such file or directory")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"--check", "--json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(Run(args, disk_), c.status);
    // The document then holds only the status and its meaning, with no findings, pairs or summary.
    EXPECT_EQ(json::parse(out_.str()), json({{"status", c.status}, {"meaning", c.meaning}}));
    EXPECT_EQ(err_.str(), "sheafwright-cli: " + c.message + "\n");
  }

  // A check that finds nothing still writes an empty findings array rather than leaving it out.
  const json clean = CheckJson({tree_.Path("t")}, kExitDone);
  EXPECT_EQ(clean["findings"], json::array());
  EXPECT_EQ(clean["meaning"], "checked, nothing of status 3 found");

  // --json without --check or --writes is a usage error, so no document is written and the usage
  // text follows the message.
  EXPECT_EQ(Run({"--json", tree_.Path("t")}, disk_), kExitUsage);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "sheafwright-cli: --json goes with --check or --writes\n" +
                            std::string(words::kCliUsage));
}

}  // namespace
}  // namespace sheaf
