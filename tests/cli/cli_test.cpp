#include "cli.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "faulty_disk.h"
#include "real_disk.h"
#include "temp_tree.h"

namespace sheaf {
namespace {

using testing::RealDisk;
using testing::Spelled;
using testing::TempTree;

// "Патч": in Windows-1251 on POSIX, where a name is any bytes; on Windows names are Unicode.
#ifdef _WIN32
const std::string kPatchName = "Патч";
#else
const std::string kPatchName = "\xCF\xE0\xF2\xF7";
#endif

class CliTest : public ::testing::Test {
 protected:
  CliTest() : disk_(tree_.Folder("prog")) { tree_.MakeDir("prog"); }

  int Run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return RunCli(args, disk_, out_, err_);
  }

  TempTree tree_;
  RealDisk disk_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(CliTest, MergesAFolderAndReportsOnStandardOutput) {
  tree_.Write("src/sub/" + kPatchName + ".vkp", "0001: 00 01\r\n");
  tree_.Write("src/b.vkp", "b");

  EXPECT_EQ(Run({tree_.Path("src")}), kExitMerged);

  EXPECT_EQ(out_.str(), "Найдено патчей: 2\nb.vkp\nПатч.vkp\nПатчи были успешно собраны\n" +
                            tree_.Folder("prog") + "VadaZidid (2).vkp\n");
  EXPECT_EQ(err_.str(), "");
  EXPECT_TRUE(tree_.Exists("prog/VadaZidid (2).vkp"));
  EXPECT_TRUE(tree_.Exists("prog/Patches"));
}

// The merged file in place but its folder not flushed, and copies the end could not delete:
// the report of the merge, then a warning each, once however many copies stayed.
TEST_F(CliTest, WarnsOfWhatAMergeCouldNotFinish) {
  tree_.Write("src/a.vkp", "a");
  tree_.Write("src/b.vkp", "b");
  testing::FaultyDisk faulty(disk_);
  faulty.FailWhen(testing::Op::kSyncFolder, "", IoError::kIoError);
  faulty.FailWhen(testing::Op::kDeleteFile, ".vkp", IoError::kAccessDenied);
  out_.str("");
  err_.str("");

  EXPECT_EQ(RunCli({tree_.Path("src")}, faulty, out_, err_), kExitNotConfirmed);

  EXPECT_EQ(out_.str(), "Найдено патчей: 2\na.vkp\nb.vkp\nПатчи были успешно собраны\n" +
                            tree_.Folder("prog") + "VadaZidid (2).vkp\n");
  const std::string copies = "sheafwright-cli: warning: staged copies could not be deleted, " +
                             std::string("the next build deletes them: ") + tree_.Folder("prog") +
                             Spelled("/Temp/a.vkp: File access denied.");
  const std::string unconfirmed =
      "sheafwright-cli: warning: merged, but not confirmed on disk: " + tree_.Folder("prog") +
      ": I/O error 1117";
  const std::string err = err_.str();
  EXPECT_EQ(err.substr(0, copies.size()), copies) << err;
  const size_t second = err.find('\n') + 1;
  EXPECT_EQ(err.substr(second, unconfirmed.size()), unconfirmed) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
  EXPECT_TRUE(tree_.Exists("prog/VadaZidid (2).vkp"));
}

TEST_F(CliTest, ExitStatusTellsWhatHappened) {
  tree_.MakeDir("empty");
  tree_.Write("-dash/p.vkp", "p");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err_start;
  };
  const std::vector<Case> cases = {
      {{}, kExitNothingFound, "sheafwright-cli: В папке Patches нет vkp патчей\n"},
      {{tree_.Path("empty")},
       kExitNothingFound,
       "sheafwright-cli: В выбранной директории нет vkp патчей\n"},
      {{tree_.Path("none")},
       kExitFailure,
       "sheafwright-cli: " + tree_.Path("none") + ": File not found.\n"},
      {{""}, kExitFailure, "sheafwright-cli: '': Invalid filename.\n"},
      {{"--", "-dash"}, kExitFailure, "sheafwright-cli: -dash: File not found.\n"},
      {{"-x"}, kExitUsage, "sheafwright-cli: unknown option -x\nUsage:"},
      {{"a", "b"}, kExitUsage, "sheafwright-cli: only one folder"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), c.status) << c.err_start;
    EXPECT_EQ(err_.str().substr(0, c.err_start.size()), c.err_start);
  }
  std::filesystem::current_path(tree_.root());
  EXPECT_EQ(Run({"--", "-dash"}), kExitMerged);
  EXPECT_EQ(Run({"--version"}), kExitMerged);
  EXPECT_EQ(out_.str(), "Sheafwright v2.0\n");
  EXPECT_EQ(Run({"--help"}), kExitMerged);
  EXPECT_EQ(out_.str().rfind("Usage: sheafwright-cli [--check] [--] [FOLDER]\n", 0), 0u);
}

#ifndef _WIN32
// Windows names hold no control characters, and the backslash separates folders there.

// Control characters and the escape character are escaped, so a script reads one name a line.
TEST_F(CliTest, PrintsEveryNameOnALineOfItsOwn) {
  for (const char* name : {"new\nline.vkp", "tab\there.vkp", "back\\slash.vkp", "bell\a\r.vkp"}) {
    tree_.Write(std::string("src/") + name, "p");
  }
  tree_.MakeDir("odd\nfolder");

  EXPECT_EQ(Run({tree_.Path("src")}), kExitMerged);
  EXPECT_EQ(out_.str(),
            "Найдено патчей: 4\nback\\\\slash.vkp\nbell\\x07\\r.vkp\nnew\\nline.vkp\n"
            "tab\\there.vkp\nПатчи были успешно собраны\n" +
                tree_.Folder("prog") + "VadaZidid (4).vkp\n");

  EXPECT_EQ(Run({tree_.Path("odd\nfolder/none")}), kExitFailure);
  EXPECT_EQ(err_.str(),
            "sheafwright-cli: " + tree_.Path("odd\\nfolder/none") + ": File not found.\n");
}
#endif

// What stands in the way is named, in the message of its error code.
TEST_F(CliTest, AFolderNamedLikeAPatchInTheStagingFolderIsNamed) {
  tree_.MakeDir("prog/Temp/p.vkp");
  tree_.Write("src/p.vkp", "p");

  EXPECT_EQ(Run({tree_.Path("src")}), kExitFailure);
  EXPECT_EQ(err_.str(), "sheafwright-cli: " + tree_.Folder("prog") + Spelled("/Temp/p.vkp") +
                            ": I/O error 80.\n");
  EXPECT_EQ(out_.str(), "");
}

#ifndef _WIN32
// tests/windows starts the .exe on Windows.
TEST(CliBinaryTest, RunsAloneFromAnyFolderWithItsOwnProgramFolder) {
  TempTree tree;
  const std::string binary = tree.Path("sheafwright-cli");
  std::filesystem::copy_file(SHEAF_CLI_BINARY, binary);
  tree.Write("Patches/p.vkp", "p\r\n");

  const int status = std::system(("'" + binary + "' >/dev/null").c_str());

  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kExitMerged);
  EXPECT_NE(tree.Read("VadaZidid (1).vkp").find("p\r\n\r\n+0\r\n"), std::string::npos);
}
#endif

}  // namespace
}  // namespace sheaf
