#include "cli/cli.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "disk/posix/errno_error.h"
#endif

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sstream>

#include "failure_text.h"
#include "faulty_disk.h"
#include "real_disk.h"
#include "temp_tree.h"

namespace sheaf {
namespace {

using test_support::CliFailure;
using test_support::RealDisk;
using test_support::Spelled;
using test_support::TempTree;

// "Патч": in Windows-1251 on POSIX, where a name is any bytes; on Windows names are Unicode.
#ifdef _WIN32
const std::string kPatchName = "Патч";
#else
const std::string kPatchName = "\xCF\xE0\xF2\xF7";
#endif

class CliTest : public ::testing::Test {
 protected:
  CliTest() : folders_{.program = tree_.Folder("prog")} { tree_.MakeDir("prog"); }

  int Run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return RunCli(args, disk_, folders_, out_, err_);
  }

  TempTree tree_;
  RealDisk disk_;
  ProgramFolders folders_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(CliTest, MergesAFolderAndReportsOnStandardOutput) {
  tree_.Write("src/sub/" + kPatchName + ".vkp", "0001: 00 01\r\n");
  tree_.Write("src/b.vkp", "b");

  EXPECT_EQ(Run({tree_.Path("src")}), kExitDone);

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
  test_support::FaultyDisk faulty(disk_);
  faulty.FailWhen(test_support::Op::kSyncFolder, "", IoError::kIoError);
  faulty.FailWhen(test_support::Op::kDeleteFile, ".vkp", IoError::kAccessDenied);
  out_.str("");
  err_.str("");

  EXPECT_EQ(RunCli({tree_.Path("src")}, faulty, folders_, out_, err_), kExitNotConfirmed);

  EXPECT_EQ(out_.str(), "Найдено патчей: 2\na.vkp\nb.vkp\nПатчи были успешно собраны\n" +
                            tree_.Folder("prog") + "VadaZidid (2).vkp\n");
  const std::string copies = "sheafwright-cli: warning: staged copies could not be deleted, " +
                             std::string("the next build deletes them: ") +
                             tree_.Path("prog/Temp/a.vkp") + ": File access denied.";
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
       "sheafwright-cli: " + tree_.Path("none") + ": " +
           CliFailure("File not found.", "No such file or directory") + "\n"},
      {{""}, kExitFailure, "sheafwright-cli: '': Invalid filename.\n"},
      {{"--", "-dash"},
       kExitFailure,
       "sheafwright-cli: -dash: " + CliFailure("File not found.", "No such file or directory") +
           "\n"},
      {{"-x"}, kExitUsage, "sheafwright-cli: unknown option -x\nUsage:"},
      {{"a", "b"}, kExitUsage, "sheafwright-cli: only one folder"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), c.status) << c.err_start;
    EXPECT_EQ(err_.str().substr(0, c.err_start.size()), c.err_start);
  }
  std::filesystem::current_path(tree_.root());
  EXPECT_EQ(Run({"--", "-dash"}), kExitDone);
  EXPECT_EQ(Run({"--version"}), kExitDone);
  EXPECT_EQ(out_.str(), "Sheafwright v2.0\n");
  EXPECT_EQ(Run({"--help"}), kExitDone);
  EXPECT_EQ(out_.str().rfind("Usage: sheafwright-cli [--check [--json] [--firmware DUMP [--base "
                             "ADDRESS]]] [--] [FOLDER]\n",
                             0),
            0u);
}

#ifndef _WIN32
// Windows names hold no control characters, and the backslash separates folders there.

// Control characters and the escape character are escaped, so a script reads one name a line.
TEST_F(CliTest, PrintsEveryNameOnALineOfItsOwn) {
  for (const char* name : {"new\nline.vkp", "tab\there.vkp", "back\\slash.vkp", "bell\a\r.vkp"}) {
    tree_.Write(std::string("src/") + name, "p");
  }
  tree_.MakeDir("odd\nfolder");

  EXPECT_EQ(Run({tree_.Path("src")}), kExitDone);
  EXPECT_EQ(out_.str(),
            "Найдено патчей: 4\nback\\\\slash.vkp\nbell\\x07\\r.vkp\nnew\\nline.vkp\n"
            "tab\\there.vkp\nПатчи были успешно собраны\n" +
                tree_.Folder("prog") + "VadaZidid (4).vkp\n");

  EXPECT_EQ(Run({tree_.Path("odd\nfolder/none")}), kExitFailure);
  EXPECT_EQ(err_.str(), "sheafwright-cli: " + tree_.Path("odd\\nfolder/none") + ": " +
                            CliFailure("File not found.", "No such file or directory") + "\n");
}
#endif

// What splits a line for many readers, or shows as nothing, is escaped in names too.
TEST_F(CliTest, EscapesWhatWouldSplitALineOrHide) {
  struct Name {
    std::string bytes;
    std::string shown;
  };
  std::vector<Name> names = {
      {"a\xC2\x85.vkp", "a\\u0085.vkp"},                           // next line, a C1 control
      {"b\xC2\x9F.vkp", "b\\u009F.vkp"},                           // the last C1 control
      {"c\xE2\x80\xA8.vkp", "c\\u2028.vkp"},                       // line separator
      {"d\xE2\x80\xA9.vkp", "d\\u2029.vkp"},                       // paragraph separator
      {"e\xEF\xBB\xBF.vkp", "e\\uFEFF.vkp"},                       // byte-order mark
      {"f\xC2\xA0\xE2\x80\xA6.vkp", "f\xC2\xA0\xE2\x80\xA6.vkp"},  // no-break space, ellipsis
  };
#ifndef _WIN32
  // A Windows-1251 name, where 0x98 is U+0098, a C1 control.
  names.push_back({"g\x98\xEF.vkp", "g\\u0098\xD0\xBF.vkp"});
#endif
  std::string listed;
  for (const Name& name : names) {
    tree_.Write("src/" + name.bytes, "p");
    listed += name.shown + "\n";
  }

  EXPECT_EQ(Run({tree_.Path("src")}), kExitDone);
  EXPECT_EQ(out_.str(), "Найдено патчей: " + std::to_string(names.size()) + "\n" + listed +
                            "Патчи были успешно собраны\n" + tree_.Folder("prog") + "VadaZidid (" +
                            std::to_string(names.size()) + ").vkp\n");
}

#ifndef _WIN32
// A failure keeps the errno it came from, and Linux's words for it follow the message: so an
// errno that has no code of its own, which is the one I/O error, is told apart. A failure
// that no system call told has none.
TEST_F(CliTest, AFailureEndsWithTheSystemsOwnWords) {
  tree_.Write("src/p.vkp", "p");
  struct Case {
    const char* name;
    IoError code;
    int system_error;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"an errno of no code of its own", ErrorFromErrno(ENODATA), ENODATA,
       "I/O error 1117 (No data available)."},
      // 100, once read as a text file's end.
      {"an errno of the number of a text file's code", ErrorFromErrno(ENETDOWN), ENETDOWN,
       "I/O error 1231 (Network is down)."},
      {"an errno of a code with a name", ErrorFromErrno(EROFS), EROFS,
       "File access denied (Read-only file system)."},
      {"no errno", IoError::kAccessDenied, 0, "File access denied."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* check : {"--check", "--"}) {
      test_support::FaultyDisk faulty(disk_);
      faulty.FailWithSystemError(test_support::Op::kReadFile, "p.vkp", c.code, c.system_error);
      err_.str("");
      EXPECT_EQ(RunCli({check, tree_.Path("src")}, faulty, folders_, out_, err_), kExitFailure)
          << check;
      EXPECT_EQ(err_.str(), "sheafwright-cli: " + tree_.Path("src/p.vkp") + ": " + c.message + "\n")
          << check;
    }
  }
}

// The merged file's own failures keep the system's words, named by the merged file, and so does
// the failure to flush its folder once it is in place.
TEST_F(CliTest, TheMergedFilesFailuresKeepTheSystemsWords) {
  tree_.Write("src/p.vkp", "p");
  test_support::FaultyDisk full(disk_);
  full.FailWithSystemError(test_support::Op::kWrite, "VadaZidid", IoError::kDiskFull, ENOSPC);
  EXPECT_EQ(RunCli({tree_.Path("src")}, full, folders_, out_, err_), kExitFailure);
  EXPECT_EQ(err_.str(), "sheafwright-cli: " + tree_.Folder("prog") +
                            "VadaZidid (1).vkp: Disk full (No space left on device).\n");

  test_support::FaultyDisk unflushed(disk_);
  unflushed.FailWithSystemError(test_support::Op::kSyncFolder, "", IoError::kIoError, EIO);
  err_.str("");
  EXPECT_EQ(RunCli({tree_.Path("src")}, unflushed, folders_, out_, err_), kExitNotConfirmed);
  EXPECT_EQ(err_.str(), "sheafwright-cli: warning: merged, but not confirmed on disk: " +
                            tree_.Folder("prog") + ": I/O error 1117 (Input/output error).\n");
}

// A staged copy that could not be deleted at the end, by the threads that delete the copies,
// keeps the system's words as a failure on the building thread does.
TEST_F(CliTest, ACopyLeftStagedKeepsTheSystemsWords) {
  tree_.Write("src/p.vkp", "p");
  test_support::FaultyDisk busy(disk_);
  busy.FailWithSystemError(test_support::Op::kDeleteFile, "p.vkp", IoError::kAccessDenied, EBUSY);

  EXPECT_EQ(RunCli({tree_.Path("src")}, busy, folders_, out_, err_), kExitDone);
  EXPECT_EQ(err_.str(),
            "sheafwright-cli: warning: staged copies could not be deleted, the next build deletes "
            "them: " +
                tree_.Path("prog/Temp/p.vkp") +
                ": File access denied (Device or resource busy).\n");
}
#endif

// A program folder that cannot be made (an installed build's data folder where its user may not
// write, or below a file) is named with its own failure, not as the lock file missing in it.
TEST_F(CliTest, AProgramFolderThatCannotBeMadeIsNamed) {
  tree_.Write("file", "");
  test_support::FaultyDisk not_allowed(disk_);
  not_allowed.FailWithSystemError(test_support::Op::kMakeDirs, "data", IoError::kAccessDenied,
                                  EACCES);
  const struct {
    Disk& disk;
    std::string named;
    std::string message;
  } cases[] = {
      {disk_, tree_.Folder("file/sheafwright"),
       test_support::CliFailure("Invalid filename.", "Not a directory")},
      {not_allowed, tree_.Folder("data/sheafwright"),
       test_support::CliFailure("File access denied.", "Permission denied")},
  };
  tree_.Write("src/a.vkp", "a");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    err_.str("");
    EXPECT_EQ(RunCli({tree_.Path("src")}, c.disk, ProgramFolders{.program = c.named}, out_, err_),
              kExitFailure);
    EXPECT_EQ(err_.str(), "sheafwright-cli: " + c.named + ": " + c.message + "\n");
  }
  EXPECT_FALSE(tree_.Exists("data"));
}

// A name the system cannot take (error 123 on Windows: Wine gives it for a name that Linux made
// with '"', '\\' or a control character) fails the check and the merge alike, named, in the
// words of the error table: a merge that left the patch out would write a merged file without
// it, which a flash would then miss.
TEST_F(CliTest, ANameTheSystemCannotTakeFailsTheCheckAndTheMergeNamed) {
  tree_.Write("src/a.vkp", "0001: 01");
  tree_.Write("src/sub/b.vkp", "0002: 02");
  const struct {
    std::vector<std::string> args;
    test_support::Op op;
    std::string named;
  } cases[] = {
      {{}, test_support::Op::kReadFile, "src/sub/b.vkp"},
      {{"--check"}, test_support::Op::kReadFile, "src/sub/b.vkp"},
      {{}, test_support::Op::kOpenFolder, "src/sub"},
      {{"--check"}, test_support::Op::kOpenFolder, "src/sub"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    test_support::FaultyDisk faulty(disk_);
    faulty.FailWhen(c.op, Spelled(c.named.substr(3)), IoError::kInvalidName);
    std::vector<std::string> args = c.args;
    args.push_back(tree_.Path("src"));
    err_.str("");
    EXPECT_EQ(RunCli(args, faulty, folders_, out_, err_), kExitFailure);
    EXPECT_EQ(err_.str(), "sheafwright-cli: " + tree_.Path(c.named) + ": Invalid filename.\n");
  }
  EXPECT_FALSE(tree_.Exists("prog/VadaZidid (2).vkp"));
}

// The program's own folders are named as joined to the program folder, with one separator.
TEST_F(CliTest, TheProgramsFoldersAreNamedWithOneSeparator) {
  const struct {
    std::vector<std::string> args;
    test_support::Op op;
    std::string named;
  } cases[] = {
      {{}, test_support::Op::kOpenTree, tree_.Path("prog/Patches")},
      {{"--check"}, test_support::Op::kOpenTree, tree_.Path("prog/Patches")},
      {{tree_.Path("prog")}, test_support::Op::kOpenFolder, tree_.Path("prog/Temp")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    test_support::FaultyDisk faulty(disk_);
    faulty.FailWhen(c.op, c.named.substr(c.named.rfind(kSeparator)), IoError::kAccessDenied);
    err_.str("");
    EXPECT_EQ(RunCli(c.args, faulty, folders_, out_, err_), kExitFailure);
    EXPECT_EQ(err_.str(), "sheafwright-cli: " + c.named + ": File access denied.\n");
  }
}

#ifndef _WIN32
// A lock file that other users could open is said once, as it is made the user's alone; one of
// another user is refused.
TEST_F(CliTest, ALockFileOthersCouldOpenIsSaidAndOneOfAnotherUserRefused) {
  tree_.Write("src/a.vkp", "a");
  const std::string lock = tree_.Path("prog/Temp.lock");
  tree_.Write("prog/Temp.lock", "");
  ASSERT_EQ(::chmod(lock.c_str(), 0660), 0);
  EXPECT_EQ(Run({tree_.Path("src")}), kExitDone);
  EXPECT_EQ(err_.str(),
            "sheafwright-cli: warning: other users could open the build lock, and so "
            "hold up every build; it is now yours alone: " +
                lock + "\n");
  EXPECT_EQ(Run({tree_.Path("src")}), kExitDone);
  EXPECT_EQ(err_.str(), "");

  if (::chown(lock.c_str(), 4242, 4242) != 0) GTEST_SKIP() << "giving a file away needs root";
  EXPECT_EQ(Run({tree_.Path("src")}), kExitFailure);
  EXPECT_EQ(err_.str(), "sheafwright-cli: " + lock +
                            ": File owned by another user, who could hold up every build.\n");
}
#endif

// What stands in the way is named, in the message of its error code.
TEST_F(CliTest, AFolderNamedLikeAPatchInTheStagingFolderIsNamed) {
  tree_.MakeDir("prog/Temp/p.vkp");
  tree_.Write("src/p.vkp", "p");

  EXPECT_EQ(Run({tree_.Path("src")}), kExitFailure);
  EXPECT_EQ(err_.str(), "sheafwright-cli: " + tree_.Path("prog/Temp/p.vkp") + ": " +
                            CliFailure("I/O error 80.", "File exists") + "\n");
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
  EXPECT_EQ(WEXITSTATUS(status), kExitDone);
  EXPECT_NE(tree.Read("VadaZidid (1).vkp").find("p\r\n\r\n+0\r\n"), std::string::npos);
}
#endif

}  // namespace
}  // namespace sheaf
