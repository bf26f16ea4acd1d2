// Builds on file systems and trees that do what local disks rarely do: reads that return a
// little at a time, and folders moved or swapped for links by another process while the walk
// is in them.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "build_result.h"
#include "check/check_folder.h"
#include "io_error_printer.h"
#include "merge/build.h"
#include "real_disk.h"
#include "temp_tree.h"

namespace sheaf {
namespace {

using test_support::FailureOf;
using test_support::RealDisk;
using test_support::Strings;
using test_support::TempTree;
using Lines = std::vector<std::string>;

// Starts `argv` as a process of its own, its output thrown away.
pid_t Start(const Lines& argv) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  std::freopen("/dev/null", "w", stdout);
  std::freopen("/dev/null", "w", stderr);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  ::execv(args[0], args.data());
  ::_exit(127);
}

void Stop(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

bool Mounted(const std::string& mountpoint, const std::string& parent) {
  struct stat here;
  struct stat above;
  return ::stat(mountpoint.c_str(), &here) == 0 && ::stat(parent.c_str(), &above) == 0 &&
         here.st_dev != above.st_dev;
}

// Patches of 14 bytes to 1.4 MB, of data lines: the largest is staged on disk.
void LayPatches(const TempTree& tree, const std::string& folder) {
  const size_t sizes[] = {14, 28'000, 560'000, 1'400'000};
  char name = 'a';
  uint32_t address = 0;
  for (const size_t size : sizes) {
    std::string text;
    while (text.size() < size) {
      char line[32];
      std::snprintf(line, sizeof line, "%08X: 00 %02X\r\n", address, address & 0xFF);
      text += line;
      address += 1;
    }
    text.resize(size);
    tree.Write(folder + "/" + name++ + ".vkp", text);
  }
}

// A FUSE file system whose reads return at most 4,096 bytes each, as some network and cloud
// file systems answer: every patch is merged and checked whole, as from the folder behind it.
TEST(OddFileSystemTest, ShortReadsStillReadEveryPatchWhole) {
  if (::access("/dev/fuse", R_OK | W_OK) != 0 ||
      std::system("/usr/bin/python3 -c 'import fuse' 2>/dev/null") != 0) {
    GTEST_SKIP() << "no FUSE here (/dev/fuse and Debian's python3-fuse)";
  }
  TempTree tree;
  tree.MakeDir("prog");
  tree.MakeDir("shown");
  LayPatches(tree, "src");
  const pid_t server =
      Start({"/usr/bin/python3", SHEAF_SHORT_READ_FS, tree.Path("src"), tree.Path("shown")});
  for (int tries = 0; tries < 200 && !Mounted(tree.Path("shown"), tree.root()); ++tries) {
    const timespec pause = {0, 50'000'000};
    ::nanosleep(&pause, nullptr);
  }
  if (!Mounted(tree.Path("shown"), tree.root())) {
    Stop(server);
    GTEST_SKIP() << "FUSE cannot mount here";
  }
  RealDisk disk;
  const ProgramFolders folders{.program = tree.Folder("prog")};

  const BuildResult direct = BuildFromFolder(disk, folders, tree.Path("src"), {});
  const std::string expected = tree.Read("prog/VadaZidid (4).vkp");
  const BuildResult shown = BuildFromFolder(disk, folders, tree.Path("shown"), {});
  const CheckResult checked_direct = CheckFolder(disk, folders, tree.Path("src"));
  const CheckResult checked_shown = CheckFolder(disk, folders, tree.Path("shown"));

  ::umount2(tree.Path("shown").c_str(), MNT_DETACH);
  Stop(server);
  ASSERT_EQ(direct.outcome, BuildOutcome::kMerged);
  EXPECT_EQ(shown.outcome, BuildOutcome::kMerged);
  EXPECT_EQ(FailureOf(shown).first, IoError::kNone);
  EXPECT_EQ(Strings(shown.staged_names), (Lines{"a.vkp", "b.vkp", "c.vkp", "d.vkp"}));
  const std::string merged = tree.Read("prog/VadaZidid (4).vkp");
  EXPECT_EQ(merged.size(), expected.size());
  EXPECT_TRUE(merged == expected) << "the merged bytes differ";
  ASSERT_EQ(checked_shown.outcome, CheckOutcome::kChecked);
  EXPECT_EQ(checked_shown.report.Count(LineKind::kData),
            checked_direct.report.Count(LineKind::kData));
  EXPECT_TRUE(checked_shown.report == checked_direct.report);
}

// Renames that another process keeps making in the tree, as fast as it can: a folder moved
// out of the tree and back, and a folder swapped for a link out of it and back.
[[noreturn]] void Race(const std::string& src, const std::string& out) {
  const std::string mid = src + "/mid";
  const std::string moved = out + "/mid";
  const std::string swap = src + "/swap";
  const std::string aside = src + "/.swap-real";
  for (unsigned round = 0;; ++round) {
    const timespec pause = {0, static_cast<long>(20'000 + (round * 7919) % 150'000)};
    ::rename(mid.c_str(), moved.c_str());
    ::nanosleep(&pause, nullptr);
    ::rename(moved.c_str(), mid.c_str());
    ::rename(swap.c_str(), aside.c_str());
    ::symlink(out.c_str(), swap.c_str());
    ::nanosleep(&pause, nullptr);
    ::unlink(swap.c_str());
    ::rename(aside.c_str(), swap.c_str());
    ::nanosleep(&pause, nullptr);
  }
}

// However the tree changes under it, a build or a check reads nothing from outside the folder
// it was given: a folder moved away is walked where it now is or passed over, a link is never
// followed. A patch that went away between the walk and its read may fail the build, honestly.
TEST(OddFileSystemTest, NoBuildReadsOutsideItsTreeWhileFoldersMoveAndTurnIntoLinks) {
  TempTree tree;
  tree.MakeDir("prog");
  tree.Write("src/a.vkp", "0001: 01");
  tree.Write("src/mid/c.vkp", "0002: 02");
  tree.Write("src/mid/deeper/d.vkp", "0003: 03");
  tree.Write("src/mid/deeper/deepest/e.vkp", "0004: 04");
  tree.Write("src/swap/s.vkp", "0005: 05");
  tree.Write("out/evil.vkp", "EVIL");
  tree.Write("out/deeper/evil2.vkp", "EVIL");
  RealDisk disk;
  const ProgramFolders folders{.program = tree.Folder("prog")};
  const std::set<std::string> own = {"a.vkp", "c.vkp", "d.vkp", "e.vkp", "s.vkp"};
  const std::set<IoError> honest = {IoError::kFileNotFound, IoError::kPathNotFound,
                                    IoError::kAccessDenied};

  const pid_t racer = ::fork();
  if (racer == 0) Race(tree.Path("src"), tree.Path("out"));
  int merged = 0;
  for (int run = 0; run < 400; ++run) {
    const BuildResult result = BuildFromFolder(disk, folders, tree.Path("src"), {});
    for (const std::string& name : Strings(result.staged_names)) {
      EXPECT_TRUE(own.count(name)) << "build " << run << " took " << name;
    }
    for (const std::string& line : Strings(result.merged_lines)) {
      EXPECT_NE(line, "EVIL") << "build " << run;
    }
    if (result.outcome == BuildOutcome::kMerged) {
      ++merged;
    } else {
      EXPECT_TRUE(honest.count(FailureOf(result).first))
          << "build " << run << ": " << ::testing::PrintToString(FailureOf(result));
    }
    const CheckResult checked = CheckFolder(disk, folders, tree.Path("src"));
    for (const PatchSummary& patch : checked.report.patches) {
      EXPECT_TRUE(own.count(patch.name)) << "check " << run << " read " << patch.name;
    }
  }
  Stop(racer);
  EXPECT_GT(merged, 0) << "no build got through the renames";
  EXPECT_EQ(tree.Read("out/evil.vkp"), "EVIL");
}

}  // namespace
}  // namespace sheaf
