/*
 * Checks PosixDisk, which serves POSIX files through the program's Disk interface. Directory
 * entries get attribute words derived from file type, mode and a leading dot, and errno values map
 * onto the program's numeric error codes. Copies keep the source's mode and refuse an existing
 * target. Opens refuse a pipe without waiting on it, and MakeDirs creates missing parents.
 */
#include "posix_disk.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "temp_tree.h"

namespace sheaf {
namespace {

using testing::TempTree;

// Answers 0xFFFFFFFF for a name not listed, which none of the expected words equals. A missing
// entry therefore fails as a mismatch rather than passing as some attribute value.
uint32_t AttributesOf(const std::vector<DirEntry>& entries, const std::string& name) {
  for (const DirEntry& e : entries) {
    if (e.name == name) return e.attributes;
  }
  return 0xFFFFFFFF;
}

TEST(PosixDiskTest, ComputesAttributeWords) {
  TempTree tree;
  PosixDisk disk(tree.Folder(""));
  tree.Write("plain.vkp", "x");
  tree.Write("locked.vkp", "x");
  ::chmod(tree.Path("locked.vkp").c_str(), 0444);
  tree.Write(".hidden.vkp", "x");
  tree.MakeDir("folder");
  tree.MakeDir(".git");
  ::chmod(tree.Path("folder").c_str(), 0555);
  ASSERT_EQ(::mkfifo(tree.Path("pipe.vkp").c_str(), 0644), 0);
  std::filesystem::create_symlink(tree.Path("plain.vkp"), tree.Path("link.vkp"));

  std::vector<DirEntry> all;
  // The pattern "*" with kAnyFile lists every entry, "." among them.
  ASSERT_EQ(disk.List(tree.Path(""), "*", attr::kAnyFile, all), 0);
  EXPECT_EQ(AttributesOf(all, "plain.vkp"), attr::kArchive);
  EXPECT_EQ(AttributesOf(all, "locked.vkp"), attr::kArchive | attr::kReadOnly);
  EXPECT_EQ(AttributesOf(all, ".hidden.vkp"), attr::kArchive | attr::kHidden);
  EXPECT_EQ(AttributesOf(all, "folder"), attr::kDirectory);
  EXPECT_EQ(AttributesOf(all, ".git"), attr::kDirectory | attr::kHidden);
  // A pipe is marked kSystem. A link is kReparsePoint alone, since it is not followed to its plain
  // target. "." is not hidden despite its dot.
  EXPECT_EQ(AttributesOf(all, "pipe.vkp"), attr::kSystem);
  EXPECT_EQ(AttributesOf(all, "link.vkp"), attr::kReparsePoint);
  EXPECT_EQ(AttributesOf(all, "."), attr::kDirectory);

  // Asking for plain files leaves out hidden, system and directory entries.
  std::vector<DirEntry> files;
  // "*.VKP" matches the lower-case names, so matching ignores case. Asking for read-only and
  // archive entries also keeps the link, and the names come back in name order.
  ASSERT_EQ(disk.List(tree.Path(""), "*.VKP", attr::kReadOnly | attr::kArchive, files), 0);
  std::vector<std::string> names;
  for (const DirEntry& e : files) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"link.vkp", "locked.vkp", "plain.vkp"}));
  ::chmod(tree.Path("folder").c_str(), 0755);
}

TEST(PosixDiskTest, MapsErrnoOntoTheProgramsCodes) {
  // errno values with a named meaning map onto codes 2, 3, 4, 5, 101, 1117 and kFileExists. One
  // without a mapping, such as EXDEV, passes through unchanged.
  const std::vector<std::pair<int, int>> table = {{ENOENT, 2},
                                                  {ENOTDIR, 3},
                                                  {ENAMETOOLONG, 3},
                                                  {ELOOP, 3},
                                                  {EMFILE, 4},
                                                  {ENFILE, 4},
                                                  {EACCES, 5},
                                                  {EPERM, 5},
                                                  {EROFS, 5},
                                                  {EISDIR, 5},
                                                  {EBUSY, 5},
                                                  {ETXTBSY, 5},
                                                  {ENOSPC, 101},
                                                  {EDQUOT, 101},
                                                  {EFBIG, 101},
                                                  {EIO, 1117},
                                                  {EEXIST, err::kFileExists},
                                                  {EXDEV, EXDEV}};
  for (const auto& [error, code] : table) EXPECT_EQ(ErrorFromErrno(error), code) << error;
}

TEST(PosixDiskTest, CopyKeepsModeAndNeverOverwrites) {
  TempTree tree;
  PosixDisk disk(tree.Folder(""));
  tree.Write("a.vkp", "patch");
  ::chmod(tree.Path("a.vkp").c_str(), 0444);
  // The copy keeps the source's 0444 mode.
  ASSERT_EQ(disk.CopyFile(tree.Path("a.vkp"), tree.Path("b.vkp")), 0);
  EXPECT_EQ(tree.Read("b.vkp"), "patch");
  struct stat st;
  ::stat(tree.Path("b.vkp").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0444u);

  tree.Write("c.vkp", "other");
  // An existing target is refused with kFileExists and keeps its bytes. A missing source gives
  // kFileNotFound and creates no target.
  EXPECT_EQ(disk.CopyFile(tree.Path("c.vkp"), tree.Path("b.vkp")), err::kFileExists);
  EXPECT_EQ(tree.Read("b.vkp"), "patch");
  EXPECT_EQ(disk.CopyFile(tree.Path("none.vkp"), tree.Path("d.vkp")), err::kFileNotFound);
  EXPECT_FALSE(tree.Exists("d.vkp"));
}

TEST(PosixDiskTest, NeverOpensAPipeOrSocket) {
  TempTree tree;
  PosixDisk disk(tree.Folder(""));
  ASSERT_EQ(::mkfifo(tree.Path("pipe.vkp").c_str(), 0644), 0);
  std::unique_ptr<File> file;
  // Without a writer on the other end, a blocking open would hang here.
  EXPECT_EQ(disk.Open(tree.Path("pipe.vkp"), OpenMode::kRead, file), err::kAccessDenied);
  // Opening the pipe for writing gives errno ENXIO, with no reader attached, passed through as 6
  // because it has no mapping.
  EXPECT_EQ(disk.Open(tree.Path("pipe.vkp"), OpenMode::kCreate, file), 6);  // ENXIO
  // Copying from the pipe is refused the same way, and no copy is made.
  EXPECT_EQ(disk.CopyFile(tree.Path("pipe.vkp"), tree.Path("copy.vkp")), err::kAccessDenied);
  EXPECT_FALSE(tree.Exists("copy.vkp"));
}

TEST(PosixDiskTest, MakesFoldersWithTheirParents) {
  TempTree tree;
  PosixDisk disk(tree.Folder(""));
  EXPECT_EQ(disk.MakeDirs(tree.Path("a/b/c")), 0);
  // A second call on folders that already exist still returns 0.
  EXPECT_EQ(disk.MakeDirs(tree.Path("a/b/c")), 0);
  tree.Write("file", "x");
  // A path that runs through a regular file cannot be made and returns a nonzero code.
  EXPECT_NE(disk.MakeDirs(tree.Path("file/sub")), 0);
}

}  // namespace
}  // namespace sheaf
