// Running out of memory in the middle of a build ends it as an I/O failure does.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "disk/posix/posix_disk.h"
#include "merge/build.h"
#include "temp_tree.h"

namespace sheaf {
namespace {

using test_support::TempTree;

// The address space the process has mapped now, in bytes.
rlim_t MappedNow() {
  std::ifstream status("/proc/self/status");
  for (std::string word; status >> word;) {
    rlim_t kib = 0;
    if (word == "VmSize:" && status >> kib) return kib << 10;
  }
  return 0;
}

// What the child found, as its exit status.
enum Finding { kHeld = 0, kNoFailure, kOtherFailure, kStagingLeft, kOutputLeft, kListsKept };

// The window keeps every merged line; a patch of more lines than the memory left can hold
// makes the build fail with the code for "not enough memory", leaving nothing behind.
TEST(MemoryTest, RunningOutOfMemoryEndsTheBuildLikeAnIoFailure) {
  TempTree tree;
  tree.MakeDir("prog");
  tree.MakeDir("src");
  tree.Write("src/a.vkp", "a");
  {
    std::ofstream patch(tree.Path("src/blank.vkp"), std::ios::binary);
    const std::string block(1 << 20, '\n');
    for (int i = 0; i < 48; ++i) patch << block;
  }

  // In a child, so that the limit ends with it.
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit limit{MappedNow() + (rlim_t(64) << 20), RLIM_INFINITY};
    ::setrlimit(RLIMIT_AS, &limit);
    PosixDisk disk;
    const ProgramFolders folders{.program = tree.Folder("prog")};
    int finding = kOtherFailure;
    BuildResult result;
    try {
      result = BuildFromFolder(disk, folders, tree.Path("src"), {});
      if (result.outcome != BuildOutcome::kFailed) {
        finding = kNoFailure;
      } else if (result.failure && result.failure->code() == IoError::kNotEnoughMemory) {
        finding = kHeld;
      }
    } catch (...) {
      // Nothing may escape the build.
    }
    if (finding == kHeld && !tree.Names("prog/Temp").empty()) finding = kStagingLeft;
    if (finding == kHeld && tree.Names("prog").size() != 2) finding = kOutputLeft;
    if (finding == kHeld && (!result.staged_names.Empty() || !result.merged_lines.Empty())) {
      finding = kListsKept;
    }
    ::_exit(finding);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), kHeld);
}

}  // namespace
}  // namespace sheaf
