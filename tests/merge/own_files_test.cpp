// What a build makes in the program folder is its user's alone, the merged file as any new file,
// and a lock file that another user could hold up builds with is never waited for.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "build_result.h"
#include "disk/posix/posix_disk.h"
#include "faulty_disk.h"
#include "io_error_printer.h"
#include "merge/build.h"
#include "temp_tree.h"

namespace sheaf::test_support {
namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class OwnFilesTest : public ::testing::Test {
 protected:
  // The usual mask, whatever the tests were started with.
  OwnFilesTest() : mask_(::umask(022)) { tree_.Write("src/a.vkp", "a"); }
  ~OwnFilesTest() override { ::umask(mask_); }

  TempTree tree_;
  mode_t mask_;
};

TEST_F(OwnFilesTest, TheProgramFolderTheStagingFolderTheLockAndTheCopiesAreTheUsersAlone) {
  tree_.Write("src/large.vkp", std::string(4096, ';'));
  // The installed build's data folder, missing with the folder it goes in.
  PosixDisk disk;
  const ProgramFolders folders{.program = tree_.Folder("data/sheafwright")};
  FaultyDisk faulty(disk);
  std::map<std::string, mode_t> copies;
  for (const std::string name : {"a.vkp", "large.vkp"}) {
    faulty.Before(Op::kDeleteFile, Spelled("Temp/" + name), [this, &copies, name] {
      copies[name] = ModeOf(tree_.Path("data/sheafwright/Temp/" + name));
    });
  }
  BuildOptions options;
  // The small patch is staged from memory, the large one copied on disk.
  options.largest_held_patch = 1024;

  const BuildResult result = BuildFromFolder(faulty, folders, tree_.Path("src"), options);

  ASSERT_EQ(result.outcome, BuildOutcome::kMerged);
  EXPECT_EQ(ModeOf(tree_.Path("data")), 0700u);
  EXPECT_EQ(ModeOf(tree_.Path("data/sheafwright")), 0700u);
  EXPECT_EQ(ModeOf(tree_.Path("data/sheafwright/Temp")), 0700u);
  EXPECT_EQ(ModeOf(tree_.Path("data/sheafwright/Temp.lock")), 0600u);
  EXPECT_EQ(copies, (std::map<std::string, mode_t>{{"a.vkp", 0600u}, {"large.vkp", 0600u}}));
  EXPECT_EQ(ModeOf(tree_.Path("data/sheafwright/VadaZidid (2).vkp")), 0644u);
  EXPECT_FALSE(result.lock_was_open_to_others);
}

// A lock file that an earlier version made for everyone to open is the user's alone after the
// first build, which says so; the next says nothing.
TEST_F(OwnFilesTest, ALockOthersCouldOpenIsMadeTheUsersAloneAndSaidOnce) {
  tree_.Write("prog/Temp.lock", "");
  ASSERT_EQ(::chmod(tree_.Path("prog/Temp.lock").c_str(), 0644), 0);
  PosixDisk disk;
  const ProgramFolders folders{.program = tree_.Folder("prog")};

  const BuildResult first = BuildFromFolder(disk, folders, tree_.Path("src"), {});
  const mode_t after = ModeOf(tree_.Path("prog/Temp.lock"));
  const BuildResult second = BuildFromFolder(disk, folders, tree_.Path("src"), {});

  EXPECT_EQ(first.outcome, BuildOutcome::kMerged);
  EXPECT_TRUE(first.lock_was_open_to_others);
  EXPECT_EQ(after, 0600u);
  EXPECT_EQ(second.outcome, BuildOutcome::kMerged);
  EXPECT_FALSE(second.lock_was_open_to_others);
}

// Held by its owner, another user's lock file would keep every build waiting: it is refused at
// once, before anything is staged or written.
TEST_F(OwnFilesTest, ALockFileOfAnotherUserIsRefusedNotWaitedFor) {
  const std::string lock = tree_.Path("prog/Temp.lock");
  tree_.Write("prog/Temp.lock", "");
  if (::chown(lock.c_str(), 4242, 4242) != 0) GTEST_SKIP() << "giving a file away needs root";
  const int held = ::open(lock.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  PosixDisk disk;
  const ProgramFolders folders{.program = tree_.Folder("prog")};
  bool waited = false;
  BuildOptions options;
  // Let go, so that a build that waits still ends.
  options.waiting = [&waited, held] {
    waited = true;
    ::close(held);
  };

  const BuildResult result = BuildFromFolder(disk, folders, tree_.Path("src"), options);

  EXPECT_FALSE(waited);
  if (!waited) ::close(held);
  EXPECT_EQ(result.outcome, BuildOutcome::kFailed);
  EXPECT_EQ(FailureOf(result), std::pair(IoError::kOwnedByAnotherUser, lock));
  EXPECT_EQ(tree_.Names("prog"), (std::vector<std::string>{"Temp", "Temp.lock"}));
}

}  // namespace
}  // namespace sheaf::test_support
