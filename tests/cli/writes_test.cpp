// The writes a merge would make, listed through the command line.

#include <gtest/gtest.h>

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

// Each test lays patches in the fixture's temporary tree and runs the command line through Run
// with a disk. It then compares the returned exit status and the text collected on out_ and err_
// with what the case expects.
class WritesTest : public test_support::CliFixture {
 protected:
  // Each tree a folder of its own, named by its place in a table.
  std::string Lay(size_t i, const std::vector<std::pair<std::string, std::string>>& files) {
    // Each case gets a folder of its own, tree0, tree1 and so on, under the one temporary tree the
    // fixture shares. That keeps one case's patches out of the next case's merge, and the returned
    // path is what is passed as the folder argument.
    const std::string folder = "tree" + std::to_string(i);
    for (const auto& [path, bytes] : files) tree_.Write(folder + "/" + path, bytes);
    return tree_.Path(folder);
  }
};

// One run of the listing: the patches to lay and the exit status expected. listed is the text
// report's write lines followed by its finding lines. summary is the last line, which the tests
// append with its own line break.
struct Case {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;
  int status;
  std::string listed;  // the text report's writes and findings, without its summary
  std::string summary;
};

// Built once on first call, as a function-local static, and shared by the text test and the JSON
// test. The JSON test can then rebuild the same expected lines from the document.
const std::vector<Case>& Cases() {
  // In the first case each corrector line shifts the writes after it. +100 sends 10 to 00000110.
  // -0x8 then sends 10 to 00000008, replacing the +100 rather than adding to it. +0 sends 0x10
  // back to 00000010. In the second case the nested y/b.vkp has the same name as b.vkp, so only
  // b.vkp is read and the count is 2 patches.
  static const std::vector<Case> cases = {
      {"a corrector is applied, and replaces the one before",
       {{"a.vkp", "+100\r\n10: 00 01\r\n-0x8\r\n10: 0F 3C\r\n+0\r\n0x10: 02\r\n"}},
       kExitDone,
       "a.vkp:2: 00000110: 00 01\na.vkp:4: 00000008: 0F 3C\na.vkp:6: 00000010: 02\n",
       "1 patch read, 3 writes listed, 0 malformed lines, 0 templates, 0 lines not understood"},
      {"patches in the merge's order, not the walk's, and each once",
       {{"z/a.vkp", "20: 01\n"}, {"b.vkp", "30: AA BB\n"}, {"y/b.vkp", "40: 01\n"}},
       kExitDone,
       "a.vkp:1: 00000020: 01\nb.vkp:1: 00000030: AA BB\n",
       "2 patches read, 2 writes listed, 0 malformed lines, 0 templates, 0 lines not understood"},
      {"a write's line is where its address stands",
       {{"a.vkp",
         "; one\r\n\r\n/* two\r\nthree */\r\n#pragma enable undo\r\n  A0000000: 0102 0304\r\n"}},
       kExitDone,
       "a.vkp:6: A0000000: 0102 0304\n",
       "1 patch read, 1 write listed, 0 malformed lines, 0 templates, 0 lines not understood"},
      {"lines not read follow the writes, in the check's words",
       {{"a.vkp", "50: 01\r\n51: 0\r\nhello\r\n52: 02\r\n"}},
       kExitConflicts,
       "a.vkp:1: 00000050: 01\na.vkp:4: 00000052: 02\n"
       "malformed: a.vkp:2: odd number of hexadecimal digits: 51: 0\n"
       "not understood: a.vkp:3: hello\n",
       "1 patch read, 2 writes listed, 1 malformed line, 0 templates, 1 line not understood"},
      {"a patch of comments lists nothing",
       {{"a.vkp", "; nothing\r\n"}},
       kExitDone,
       "",
       "1 patch read, 0 writes listed, 0 malformed lines, 0 templates, 0 lines not understood"},
  };
  // The reference stays valid for the whole run because the vector is a function-local static.
  return cases;
}

// Findings such as malformed or not-understood lines go to standard output with the writes.
// Standard error therefore stays empty even for the case that ends with kExitConflicts.
TEST_F(WritesTest, ListsEveryWriteInMergeOrder) {
  for (size_t i = 0; i < Cases().size(); ++i) {
    const Case& c = Cases()[i];
    SCOPED_TRACE(c.name);
    // Lay(i, ...) must get the loop index, so each case reads only the folder laid for it.
    EXPECT_EQ(Run({"--writes", Lay(i, c.files)}, disk_), c.status);
    EXPECT_EQ(out_.str(), c.listed + c.summary + "\n");
    EXPECT_EQ(err_.str(), "");
  }
}

// The JSON document holds the same writes and findings as the text, and nothing is written to
// the program folder.
TEST_F(WritesTest, TheJsonDocumentHoldsTheSameFacts) {
  for (size_t i = 0; i < Cases().size(); ++i) {
    const Case& c = Cases()[i];
    SCOPED_TRACE(c.name);
    // The same table is run with --json; exit status and empty standard error must match the text
    // run exactly.
    EXPECT_EQ(Run({"--writes", "--json", Lay(i, c.files)}, disk_), c.status);
    EXPECT_EQ(err_.str(), "");
    const std::string text = out_.str();
    // Parsed once as nlohmann::json, whose objects keep their keys sorted, for reading fields by
    // name. It is parsed again as ordered_json below to see the keys in the order printed.
    const json document = json::parse(text);
    // In the order written.
    const auto ordered = nlohmann::ordered_json::parse(text);
    // Collects the top-level keys as printed; the expected order puts summary, status and meaning
    // after both arrays.
    std::vector<std::string> keys;
    for (const auto& [key, value] : ordered.items()) keys.push_back(key);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"writes", "findings", "summary", "status", "meaning"}));
    // Each write and each finding on a line of its own.
    const size_t writes = document["writes"].size();
    const size_t findings = document["findings"].size();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
              1 + (writes ? writes + 1 : 0) + (findings ? findings + 1 : 0));

    // Made back into the text report's lines, they are its lines.
    std::string listed;
    // Rebuilds each text line from a write: patch, line, the address as eight upper-case hex
    // digits, then old and new bytes. A null old leaves just the new bytes.
    for (const json& w : document["writes"]) {
      // Eight hex digits cover any uint32_t, and the ninth byte holds snprintf's terminator.
      char address[9];
      std::snprintf(address, sizeof address, "%08X", w["address"].get<uint32_t>());
      listed += w["patch"].get<std::string>() + ":" + std::to_string(w["line"].get<int>()) + ": " +
                address + ": " + (w["old"].is_null() ? "" : w["old"].get<std::string>() + " ") +
                w["new"].get<std::string>() + "\n";
    }
    // Rebuilds each finding line: kind, then patch and line from at, then problem only when the
    // key is present. For the malformed case this gives "malformed: a.vkp:2: odd number of
    // hexadecimal digits: 51: 0".
    for (const json& f : document["findings"]) {
      listed += f["kind"].get<std::string>() + ": " + f["at"]["patch"].get<std::string>() + ":" +
                std::to_string(f["at"]["line"].get<int>()) + ": " +
                (f.contains("problem") ? f["problem"].get<std::string>() + ": " : "") +
                f["text"].get<std::string>() + "\n";
    }
    EXPECT_EQ(listed, c.listed);
    // The summary object's text field must equal the text report's last line word for word.
    EXPECT_EQ(document["summary"]["text"], c.summary);
    EXPECT_EQ(document["status"], c.status);
  }
  // Checked once after all cases: --writes --json never created the program folder's staging
  // folder.
  EXPECT_FALSE(tree_.Exists("prog/Temp"));
}

// FFFFFFFF, the largest 32-bit address, comes out as the number 4294967295. A single byte group
// gives old as null. Two groups, as in "0: 00 01", give old "00" and new "01". Status 0 goes with
// the meaning "every line read".
TEST_F(WritesTest, TheJsonDocumentGivesNumbersAndNullWhereTheTextGivesDigits) {
  tree_.Write("t/a.vkp", "FFFFFFFF: 7F\r\n0: 00 01\r\n");
  EXPECT_EQ(Run({"--writes", "--json", tree_.Path("t")}, disk_), kExitDone);
  EXPECT_EQ(json::parse(out_.str()), json::parse(R"({"writes": [
              {"patch": "a.vkp", "line": 1, "address": 4294967295, "old": null, "new": "7F"},
              {"patch": "a.vkp", "line": 2, "address": 0, "old": "00", "new": "01"}],
              "findings": [],
              "summary": {"patches": 1, "writes": 2, "malformed": 0, "templates": 0,
                          "not_understood": 0,
                          "text": "1 patch read, 2 writes listed, 0 malformed lines, 0 templates, 0 lines not understood"},
              "status": 0, "meaning": "every line read"})"));
}

// With no folder argument, Run lists prog/Patches, the program folder's patch folder.
TEST_F(WritesTest, WithoutAFolderListsThePatchFolderOfTheProgram) {
  tree_.Write("prog/Patches/a.vkp", "10: 01\r\n");
  EXPECT_EQ(Run({"--writes"}, disk_), kExitDone);
  EXPECT_EQ(out_.str(),
            "a.vkp:1: 00000010: 01\n1 patch read, 1 write listed, 0 malformed lines, 0 templates, "
            "0 lines not understood\n");
}

// An empty folder ends with kExitNothingFound, whose number is 1. In JSON mode standard output
// gets a document with only status and meaning; text mode prints nothing there. Both modes send
// the nothing-found words for a chosen folder to standard error.
TEST_F(WritesTest, NoPatchesIsStatusOne) {
  tree_.MakeDir("empty");
  for (const bool as_json : {false, true}) {
    std::vector<std::string> args = {"--writes", tree_.Path("empty")};
    // --json is placed between --writes and the folder.
    if (as_json) args.insert(args.begin() + 1, "--json");
    EXPECT_EQ(Run(args, disk_), kExitNothingFound);
    EXPECT_EQ(out_.str(), as_json ? R"({"status":1,"meaning":"no patches found"})"
                                    "\n"
                                  : "");
    EXPECT_EQ(err_.str(), "sheafwright-cli: " +
                              std::string(words::NothingFound(BuildSource::kChosenFolder)) + "\n");
  }
}

// A patch that cannot be read ends the listing with status 2 after the writes of the patches
// before it, and the JSON document stays whole.
TEST_F(WritesTest, AFailureEndsTheListingWhereItStopped) {
  // Two patches, so the failure on the second one can be seen to keep the first one's write.
  tree_.Write("t/a.vkp", "10: 01\r\n");
  tree_.Write("t/b.vkp", "20: 02\r\n");
  for (const bool as_json : {false, true}) {
    SCOPED_TRACE(as_json ? "json" : "text");
    // Wraps disk_ so that reading b.vkp fails with IoError::kIoError. That failure's message is
    // "I/O error 1117.", as in the texts table.
    FaultyDisk disk(disk_);
    disk.FailWhen(Op::kReadFile, "b.vkp", IoError::kIoError);
    std::vector<std::string> args = {"--writes", tree_.Path("t")};
    if (as_json) args.insert(args.begin() + 1, "--json");
    EXPECT_EQ(Run(args, disk), kExitFailure);
    EXPECT_EQ(err_.str(), "sheafwright-cli: " + tree_.Path("t/b.vkp") + ": I/O error 1117.\n");
    // The JSON document keeps the writes already listed and closes with status 2. It carries no
    // findings or summary.
    if (as_json) {
      EXPECT_EQ(json::parse(out_.str()), json::parse(R"({"writes": [
                  {"patch": "a.vkp", "line": 1, "address": 16, "old": null, "new": "01"}],
                  "status": 2, "meaning": "failure, told on standard error"})"));
    } else {
      // Text mode prints a.vkp's write line and no summary line.
      EXPECT_EQ(out_.str(), "a.vkp:1: 00000010: 01\n");
    }
  }
  // A folder that does not exist also ends with kExitFailure. Its message joins the program's
  // "File not found." with the system's text through CliFailure.
  EXPECT_EQ(Run({"--writes", tree_.Path("missing")}, disk_), kExitFailure);
  EXPECT_EQ(err_.str(), "sheafwright-cli: " + tree_.Path("missing") + ": " +
                            CliFailure("File not found.", "No such file or directory") + "\n");
}

// Each misuse exits with kExitUsage and prints nothing on standard output. Standard error gets the
// program name, the specific complaint and then the full usage text.
TEST_F(WritesTest, OptionsOutOfPlaceAreUsageErrors) {
  tree_.Write("t/a.vkp", "10: 01\r\n");
  const std::string t = tree_.Path("t");
  // In order: --check combined with --writes, --firmware without --check, a second folder
  // argument, and a misspelled option.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--writes", "--check", t}, "--check and --writes go one at a time\n"},
      {{"--writes", "--firmware", "dump.bin", t}, "--firmware goes with --check\n"},
      {{"--writes", t, t}, "only one folder can be merged at a time\n"},
      {{"--writes", "--jsn", t}, "unknown option --jsn\n"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(message);
    EXPECT_EQ(Run(args, disk_), kExitUsage);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), "sheafwright-cli: " + message + std::string(words::kCliUsage));
  }
}

}  // namespace
}  // namespace sheaf
