// Running out of address space in the middle of a build ends it as an I/O failure does: the
// Windows side of memory_test.cpp, where a 32-bit process's 4 GB are what runs out.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/windows_api.h"
#include "disk/win32/win32_disk.h"
#include "merge/build.h"
#include "temp_tree.h"

namespace sheaf {
namespace {

using test_support::TempTree;

// Every address the process has not used, reserved but for `spare` bytes in one piece, until
// destroyed. Nothing is committed, so it costs no memory.
class AddressSpaceTaken {
 public:
  explicit AddressSpaceTaken(size_t spare) {
    void* hole = VirtualAlloc(nullptr, spare, MEM_RESERVE, PAGE_NOACCESS);
    for (size_t size = size_t(1) << 30; size >= kGranule;) {
      if (void* block = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS)) {
        blocks_.push_back(block);
      } else {
        size /= 2;
      }
    }
    if (hole != nullptr) VirtualFree(hole, 0, MEM_RELEASE);
  }
  ~AddressSpaceTaken() {
    for (void* block : blocks_) VirtualFree(block, 0, MEM_RELEASE);
  }
  AddressSpaceTaken(const AddressSpaceTaken&) = delete;
  AddressSpaceTaken& operator=(const AddressSpaceTaken&) = delete;

 private:
  static constexpr size_t kGranule = size_t(64) << 10;  // of VirtualAlloc's addresses
  std::vector<void*> blocks_;
};

// The window keeps every merged line; a patch of more lines than the space left can hold makes
// the build fail with the code for "not enough memory", leaving nothing behind.
TEST(AddressSpaceTest, RunningOutOfAddressSpaceEndsTheBuildLikeAnIoFailure) {
  if (sizeof(void*) > 4) GTEST_SKIP() << "a 64-bit process's address space is not run out of";
  TempTree tree;
  tree.MakeDir("prog");
  tree.MakeDir("src");
  tree.Write("src/a.vkp", "a");
  tree.Write("src/blank.vkp", std::string(size_t(48) << 20, '\n'));
  Win32Disk disk;
  const ProgramFolders folders{.program = tree.Folder("prog")};
  // Wine's own Linux side lives in the same addresses, and the first thread to end loads
  // libgcc_s there; on Windows the system's side is apart. One thread ends first, so that the
  // build's do not need the space taken.
  std::thread([] {}).join();
  BuildResult result;
  {
    const AddressSpaceTaken taken(size_t(64) << 20);
    result = BuildFromFolder(disk, folders, tree.Path("src"), {});
  }
  ASSERT_EQ(result.outcome, BuildOutcome::kFailed);
  ASSERT_TRUE(result.failure);
  EXPECT_EQ(result.failure->code(), IoError::kNotEnoughMemory);
  EXPECT_TRUE(tree.Names("prog/Temp").empty());
  EXPECT_EQ(tree.Names("prog").size(), 2u);  // Temp and its lock
  EXPECT_TRUE(result.staged_names.Empty());
  EXPECT_TRUE(result.merged_lines.Empty());
}

}  // namespace
}  // namespace sheaf
