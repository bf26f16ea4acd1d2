#include "disk/posix/posix_disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "disk/io_failure.h"
#include "disk/posix/errno_error.h"
#include "io_error_printer.h"
#include "temp_tree.h"
#include "whole_reads.h"

namespace sheaf {
namespace {

using test_support::TempTree;

uint32_t AttributesOf(const std::vector<DirEntry>& entries, const std::string& name) {
  for (const DirEntry& e : entries) {
    if (e.name == name) return e.attributes;
  }
  return 0xFFFFFFFF;
}

TEST(PosixDiskTest, ComputesAttributeWords) {
  TempTree tree;
  PosixDisk disk;
  tree.Write("plain.vkp", "x");
  tree.Write("locked.vkp", "x");
  ::chmod(tree.Path("locked.vkp").c_str(), 0444);
  tree.Write(".hidden.vkp", "x");
  tree.MakeDir("folder");
  tree.MakeDir(".git");
  ::chmod(tree.Path("folder").c_str(), 0555);
  ASSERT_EQ(::mkfifo(tree.Path("pipe.vkp").c_str(), 0644), 0);
  std::filesystem::create_symlink(tree.Path("plain.vkp"), tree.Path("link.vkp"));

  // A listing of kinds alone tells all but the read-only bit.
  for (const ListDetail detail : {ListDetail::kFull, ListDetail::kKind}) {
    std::vector<DirEntry> all;
    ASSERT_EQ(disk.List(tree.Path(""), "*", attr::kAnyFile, detail, all), IoError::kNone);
    EXPECT_EQ(AttributesOf(all, "plain.vkp"), attr::kArchive);
    EXPECT_EQ(AttributesOf(all, "locked.vkp"),
              attr::kArchive | (detail == ListDetail::kFull ? attr::kReadOnly : 0));
    EXPECT_EQ(AttributesOf(all, ".hidden.vkp"), attr::kArchive | attr::kHidden);
    EXPECT_EQ(AttributesOf(all, "folder"), attr::kDirectory);
    EXPECT_EQ(AttributesOf(all, ".git"), attr::kDirectory | attr::kHidden);
    EXPECT_EQ(AttributesOf(all, "pipe.vkp"), attr::kSystem);
    EXPECT_EQ(AttributesOf(all, "link.vkp"), attr::kReparsePoint);
    EXPECT_EQ(AttributesOf(all, "."), attr::kDirectory);
  }

  // Asking for plain files leaves out hidden, system and directory entries.
  std::vector<DirEntry> files;
  ASSERT_EQ(
      disk.List(tree.Path(""), "*.VKP", attr::kReadOnly | attr::kArchive, ListDetail::kFull, files),
      IoError::kNone);
  std::vector<std::string> names;
  for (const DirEntry& e : files) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"link.vkp", "locked.vkp", "plain.vkp"}));
  ::chmod(tree.Path("folder").c_str(), 0755);
}

// Each errno value that a file operation can set comes as the Windows code of its meaning.
// Only the ways of running out of room give one of the text files' own codes (Disk full);
// every other value is the one I/O error that the messages word by its number alone.
TEST(PosixDiskTest, MapsEveryErrnoOntoTheCodeOfItsMeaning) {
  const std::map<int, int> meant = {
      {ENOENT, 2},           // ERROR_FILE_NOT_FOUND
      {ENOTDIR, 3},          // ERROR_PATH_NOT_FOUND
      {ENAMETOOLONG, 3},     //
      {ELOOP, 3},            //
      {EMFILE, 4},           // ERROR_TOO_MANY_OPEN_FILES
      {ENFILE, 4},           //
      {EACCES, 5},           // ERROR_ACCESS_DENIED
      {EPERM, 5},            //
      {EROFS, 5},            //
      {EISDIR, 5},           //
      {EBUSY, 5},            //
      {ETXTBSY, 5},          //
      {ENOMEM, 8},           // ERROR_NOT_ENOUGH_MEMORY
      {EAGAIN, 33},          // ERROR_LOCK_VIOLATION (EWOULDBLOCK too)
      {EEXIST, 80},          // ERROR_FILE_EXISTS
      {ENOSPC, 101},         // the program's own Disk full
      {EDQUOT, 101},         //
      {EFBIG, 101},          //
      {EIO, 1117},           // ERROR_IO_DEVICE
      {EINTR, 995},          // ERROR_OPERATION_ABORTED
      {ECANCELED, 995},      //
      {ENXIO, 55},           // ERROR_DEV_NOT_EXIST
      {ENODEV, 20},          // ERROR_BAD_UNIT
      {EBADF, 6},            // ERROR_INVALID_HANDLE
      {EFAULT, 998},         // ERROR_NOACCESS
      {EXDEV, 17},           // ERROR_NOT_SAME_DEVICE
      {EINVAL, 87},          // ERROR_INVALID_PARAMETER
      {ENOTTY, 1},           // ERROR_INVALID_FUNCTION
      {ENOSYS, 120},         // ERROR_CALL_NOT_IMPLEMENTED
      {EOPNOTSUPP, 50},      // ERROR_NOT_SUPPORTED (ENOTSUP too)
      {ESPIPE, 132},         // ERROR_SEEK_ON_DEVICE
      {EMLINK, 1142},        // ERROR_TOO_MANY_LINKS
      {EPIPE, 232},          // ERROR_NO_DATA
      {EDEADLK, 1131},       // ERROR_POSSIBLE_DEADLOCK
      {ENOLCK, 36},          // ERROR_SHARING_BUFFER_EXCEEDED
      {ENOTEMPTY, 145},      // ERROR_DIR_NOT_EMPTY
      {EBADMSG, 23},         // ERROR_CRC
      {EOVERFLOW, 223},      // ERROR_FILE_TOO_LARGE
      {EILSEQ, 1113},        // ERROR_NO_UNICODE_TRANSLATION
      {ENOBUFS, 1450},       // ERROR_NO_SYSTEM_RESOURCES
      {ESTALE, 1006},        // ERROR_FILE_INVALID
      {ETIMEDOUT, 1460},     // ERROR_TIMEOUT
      {ENETDOWN, 1231},      // ERROR_NETWORK_UNREACHABLE
      {ENETUNREACH, 1231},   //
      {EHOSTDOWN, 1232},     // ERROR_HOST_UNREACHABLE
      {EHOSTUNREACH, 1232},  //
      {ECONNREFUSED, 1225},  // ERROR_CONNECTION_REFUSED
      {ECONNABORTED, 1236},  // ERROR_CONNECTION_ABORTED
      {ECONNRESET, 64},      // ERROR_NETNAME_DELETED
      {ESHUTDOWN, 64},       //
      {ENOLINK, 64},         //
      {ENOTCONN, 2250},      // ERROR_NOT_CONNECTED
      {EPROTO, 59},          // ERROR_UNEXP_NET_ERR
      {ECOMM, 59},           //
      {EREMOTEIO, 59},       //
      {EUCLEAN, 1392},       // ERROR_FILE_CORRUPT
      {ENOMEDIUM, 21},       // ERROR_NOT_READY
      {EMEDIUMTYPE, 1785},   // ERROR_UNRECOGNIZED_MEDIA
      {ENOKEY, 6002},        // ERROR_FILE_ENCRYPTED
  };
  const std::set<int> out_of_room = {ENOSPC, EDQUOT, EFBIG};
  EXPECT_EQ(ErrorFromErrno(0), IoError::kNone);
  std::vector<int> errors;
  for (int error = 1; error <= 140; ++error) errors.push_back(error);
  for (int error : {200, 4095, 65536, -1}) errors.push_back(error);
  for (const int error : errors) {
    SCOPED_TRACE(std::to_string(error) + " " + std::strerror(error));
    const int code = static_cast<int>(ErrorFromErrno(error));
    EXPECT_NE(code, 0);
    if (code >= 100 && code <= 106) {
      EXPECT_EQ(code, 101);
      EXPECT_TRUE(out_of_room.count(error));
    }
    const auto found = meant.find(error);
    EXPECT_EQ(code, found != meant.end() ? found->second : 1117);
  }
}

std::unique_ptr<Folder> OpenedFolder(Disk& disk, const std::string& path) {
  std::unique_ptr<Folder> folder;
  EXPECT_EQ(disk.OpenFolder(path, folder), IoError::kNone) << path;
  return folder;
}

// A failure returns the errno value its code came from, and one that the disk decides on returns
// none; the failure raised for it keeps the number.
TEST(PosixDiskTest, AFailureKeepsTheErrnoItCameFrom) {
  TempTree tree;
  PosixDisk disk;
  tree.MakeDir("folder");
  tree.Write("file.vkp", "x");
  ASSERT_EQ(::mkfifo(tree.Path("pipe.vkp").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("..", tree.Path("folder/up").c_str()), 0);
  const std::unique_ptr<Folder> folder = OpenedFolder(disk, tree.Path("folder"));
  std::unique_ptr<File> file;
  std::unique_ptr<Folder> opened;
  struct Case {
    const char* name;
    std::function<IoStatus()> fail;
    IoError code;
    int system_error;
  };
  const std::vector<Case> cases = {
      {"missing", [&] { return disk.OpenTree(tree.Path("none"), opened); }, IoError::kFileNotFound,
       ENOENT},
      {"a folder to write", [&] { return disk.Open(tree.Path("folder"), OpenMode::kUpdate, file); },
       IoError::kAccessDenied, EISDIR},
      {"a pipe", [&] { return disk.Open(tree.Path("pipe.vkp"), OpenMode::kRead, file); },
       IoError::kAccessDenied, 0},
      {"below a file", [&] { return disk.OpenTree(tree.Path("file.vkp/sub"), opened); },
       IoError::kPathNotFound, ENOTDIR},
      // A link is not opened as a folder, so the system calls it no folder.
      {"a link beneath a folder", [&] { return folder->OpenFolder("up", opened); },
       IoError::kPathNotFound, ENOTDIR},
      {"a name outside the folder", [&] { return folder->DeleteFile(".."); },
       IoError::kPathNotFound, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const IoStatus status = c.fail();
    ASSERT_EQ(status, c.code);
    EXPECT_EQ(status.system_error(), c.system_error);
    try {
      ThrowIfFailed(status, "path");
      ADD_FAILURE() << "nothing raised";
    } catch (const IoFailure& failure) {
      EXPECT_EQ(failure.system_error(), c.system_error);
    }
  }
}

// A copy is its owner's alone: the source's owner bits (read-only stays read-only), none for
// others.
TEST(PosixDiskTest, CopyInKeepsTheOwnersBitsAndNeverOverwrites) {
  bool at_source = false;
  TempTree tree;
  PosixDisk disk;
  tree.Write("a.vkp", "patch");
  ::chmod(tree.Path("a.vkp").c_str(), 0444);
  tree.MakeDir("in");
  const auto in = OpenedFolder(disk, tree.Path("in"));
  const auto top = OpenedFolder(disk, tree.Path(""));
  ASSERT_EQ(in->CopyIn(*top, "a.vkp", "b.vkp", at_source), IoError::kNone);
  EXPECT_EQ(tree.Read("in/b.vkp"), "patch");
  struct stat st;
  ::stat(tree.Path("in/b.vkp").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0400u);
  ::chmod(tree.Path("a.vkp").c_str(), 0664);
  ASSERT_EQ(in->CopyIn(*top, "a.vkp", "writable.vkp", at_source), IoError::kNone);
  ::stat(tree.Path("in/writable.vkp").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  tree.Write("c.vkp", "other");
  EXPECT_EQ(in->CopyIn(*top, "c.vkp", "b.vkp", at_source), IoError::kFileExists);
  EXPECT_FALSE(at_source) << "the taken name is the copy's";
  EXPECT_EQ(tree.Read("in/b.vkp"), "patch");
  EXPECT_EQ(in->CopyIn(*top, "none.vkp", "d.vkp", at_source), IoError::kFileNotFound);
  EXPECT_TRUE(at_source) << "the missing file is the source";
  EXPECT_FALSE(tree.Exists("in/d.vkp"));
  // A name is one entry of the folder, never a way out of it.
  for (const char* name : {"../e.vkp", "..", ".", ""}) {
    EXPECT_EQ(in->CopyIn(*top, "c.vkp", name, at_source), IoError::kPathNotFound) << name;
  }
  EXPECT_FALSE(tree.Exists("e.vkp"));
}

TEST(PosixDiskTest, NeverOpensAPipeOrSocket) {
  bool at_source = false;
  TempTree tree;
  PosixDisk disk;
  ASSERT_EQ(::mkfifo(tree.Path("pipe.vkp").c_str(), 0644), 0);
  std::unique_ptr<File> file;
  // Without a writer on the other end, a blocking open would hang here.
  EXPECT_EQ(disk.Open(tree.Path("pipe.vkp"), OpenMode::kRead, file), IoError::kAccessDenied);
  // Open for reading and writing, a pipe needs no other end; it is then refused as no file.
  EXPECT_EQ(disk.Open(tree.Path("pipe.vkp"), OpenMode::kUpdate, file), IoError::kAccessDenied);
  EXPECT_EQ(disk.Open(tree.Path("pipe.vkp"), OpenMode::kCreate, file), IoError::kFileExists);
  const auto here = OpenedFolder(disk, tree.Path(""));
  EXPECT_EQ(here->CopyIn(*here, "pipe.vkp", "copy.vkp", at_source), IoError::kAccessDenied);
  EXPECT_FALSE(tree.Exists("copy.vkp"));
  EXPECT_EQ(here->Open("pipe.vkp", OpenMode::kRead, file), IoError::kAccessDenied);
  std::unique_ptr<Lock> lock;
  EXPECT_EQ(disk.LockFile(tree.Path("pipe.vkp"), false, lock), IoError::kAccessDenied);
  std::string bytes;
  bool fits = true;
  EXPECT_EQ(here->ReadFile("pipe.vkp", 3, bytes, fits), IoError::kAccessDenied);

  // With a writer holding it open and data waiting, a pipe named like a patch is still refused,
  // and nothing of it is taken.
  const int writer = ::open(tree.Path("pipe.vkp").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "0001: 01\n", 9), 9);
  EXPECT_EQ(here->ReadFile("pipe.vkp", 1 << 20, bytes, fits), IoError::kAccessDenied);
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(here->Open("pipe.vkp", OpenMode::kRead, file), IoError::kAccessDenied);
  EXPECT_EQ(here->CopyIn(*here, "pipe.vkp", "copy.vkp", at_source), IoError::kAccessDenied);
  char left[16];
  EXPECT_EQ(::read(writer, left, sizeof left), 9) << "the pipe's data was taken";
  ::close(writer);
}

// A file is read whole when it fits the limit, whether it fills the first read or not; what is no
// regular file is refused before it is read on: a device would never end.
TEST(PosixDiskTest, ReadsAWholeFileUpToTheLimit) {
  TempTree tree;
  PosixDisk disk;
  std::vector<test_support::WholeRead> reads = test_support::LayWholeReads(tree);
  std::filesystem::create_symlink(tree.Path("small.vkp"), tree.Path("link.vkp"));
  std::filesystem::create_directory_symlink(tree.Path("sub"), tree.Path("linked"));
  constexpr uint64_t kMiB = uint64_t(1) << 20;
  reads.push_back({"link.vkp", kMiB, IoError::kAccessDenied, true, ""});
  reads.push_back({"linked/deeper/small.vkp", kMiB, IoError::kAccessDenied, true, ""});
  test_support::ExpectWholeReads(*OpenedFolder(disk, tree.Path("")), reads);
  test_support::ExpectWholeReads(*OpenedFolder(disk, "/dev"),
                                 {{"zero", kMiB, IoError::kAccessDenied, true, ""},
                                  {"null", kMiB, IoError::kAccessDenied, true, ""}});
}

// Links planted in an open folder, and as the folder itself: each is refused, or removed as a
// name, and what it points at stays as it was.
TEST(PosixDiskTest, AnOpenFolderNeverFollowsALink) {
  bool at_source = false;
  TempTree tree;
  PosixDisk disk;
  tree.Write("victim.txt", "keep me");
  ::chmod(tree.Path("victim.txt").c_str(), 0444);
  tree.MakeDir("victims");
  tree.Write("victims/v.vkp", "keep me too");
  tree.MakeDir("in");
  tree.Write("source.vkp", "new");
  ASSERT_EQ(::symlink(tree.Path("victim.txt").c_str(), tree.Path("in/link.vkp").c_str()), 0);
  ASSERT_EQ(::symlink(tree.Path("victims").c_str(), tree.Path("in/folder").c_str()), 0);
  ASSERT_EQ(::symlink(tree.Path("gone").c_str(), tree.Path("in/dangling.vkp").c_str()), 0);
  const auto in = OpenedFolder(disk, tree.Path("in"));

  std::unique_ptr<File> file;
  for (const OpenMode mode : {OpenMode::kRead, OpenMode::kUpdate}) {
    EXPECT_EQ(in->Open("link.vkp", mode, file), IoError::kAccessDenied) << int(mode);
  }
  EXPECT_EQ(in->Open("dangling.vkp", OpenMode::kCreate, file), IoError::kFileExists);
  const auto top = OpenedFolder(disk, tree.Path(""));
  EXPECT_EQ(in->CopyIn(*top, "source.vkp", "dangling.vkp", at_source), IoError::kFileExists);
  EXPECT_EQ(in->ClearReadOnly("link.vkp"), IoError::kAccessDenied);
  EXPECT_EQ(disk.Open(tree.Path("in/link.vkp"), OpenMode::kUpdate, file), IoError::kAccessDenied);
  EXPECT_EQ(disk.Open(tree.Path("in/dangling.vkp"), OpenMode::kCreate, file), IoError::kFileExists);
  EXPECT_FALSE(tree.Exists("gone"));
  // Nor is a link followed on the way beneath the folder, or out of it.
  std::unique_ptr<Folder> sub;
  EXPECT_EQ(in->OpenFolder("folder", sub), IoError::kPathNotFound);
  EXPECT_EQ(sub, nullptr);
  std::string bytes;
  bool fits = true;
  EXPECT_EQ(in->ReadFile("folder/v.vkp", 100, bytes, fits), IoError::kAccessDenied);
  EXPECT_EQ(top->Open("in/folder/v.vkp", OpenMode::kRead, file), IoError::kAccessDenied);
  EXPECT_EQ(top->CopyIn(*in, "folder/v.vkp", "stolen.vkp", at_source), IoError::kAccessDenied);
  EXPECT_EQ(in->ReadFile("../victim.txt", 100, bytes, fits), IoError::kFileNotFound);
  EXPECT_EQ(bytes, "");

  std::vector<DirEntry> entries;
  ASSERT_EQ(in->List("*.*", attr::kAnyFile, ListDetail::kFull, entries), IoError::kNone);
  std::erase_if(entries, [](const DirEntry& e) { return e.name == "." || e.name == ".."; });
  ASSERT_EQ(entries.size(), 3u);
  for (const DirEntry& entry : entries) EXPECT_EQ(entry.attributes, attr::kReparsePoint);
  for (const char* name : {"link.vkp", "folder", "dangling.vkp"}) {
    EXPECT_EQ(in->DeleteFile(name), IoError::kNone) << name;
  }
  EXPECT_EQ(tree.Names("in"), std::vector<std::string>{});
  EXPECT_EQ(tree.Read("victim.txt"), "keep me");
  EXPECT_EQ(tree.Read("victims/v.vkp"), "keep me too");
}

TEST(PosixDiskTest, OpensOnlyARealFolder) {
  TempTree tree;
  PosixDisk disk;
  tree.MakeDir("real");
  tree.Write("file", "x");
  ASSERT_EQ(::symlink(tree.Path("real").c_str(), tree.Path("link").c_str()), 0);
  std::unique_ptr<Folder> folder;
  EXPECT_EQ(disk.OpenFolder(tree.Path("link"), folder), IoError::kAccessDenied);
  EXPECT_EQ(disk.OpenFolder(tree.Path("file"), folder), IoError::kAccessDenied);
  EXPECT_EQ(disk.OpenFolder(tree.Path("none"), folder), IoError::kFileNotFound);
  EXPECT_EQ(folder, nullptr);
  ASSERT_EQ(disk.OpenFolder(tree.Path("link/"), folder), IoError::kNone)
      << "a link on the way is followed";
  std::string real;
  ASSERT_EQ(folder->RealPath(real), IoError::kNone);
  EXPECT_EQ(real, std::filesystem::canonical(tree.Path("real")).string());
  // The tree the user names may itself be a link: it is followed, as the system resolves it.
  ASSERT_EQ(disk.OpenTree(tree.Path("link"), folder), IoError::kNone);
  ASSERT_EQ(folder->RealPath(real), IoError::kNone);
  EXPECT_EQ(real, std::filesystem::canonical(tree.Path("real")).string());
  EXPECT_EQ(disk.OpenTree(tree.Path("file"), folder), IoError::kPathNotFound);
  EXPECT_EQ(disk.OpenTree("", folder), IoError::kPathNotFound);
}

// Locks are exclusive between open files, so a second take fails here in one process as it
// does between two; the file is created once, never through a link, and never written.
TEST(PosixDiskTest, LocksAFileOneHolderAtATime) {
  TempTree tree;
  PosixDisk disk;
  std::unique_ptr<Lock> first;
  std::unique_ptr<Lock> second;
  ASSERT_EQ(disk.LockFile(tree.Path("x.lock"), false, first), IoError::kNone);
  EXPECT_EQ(disk.LockFile(tree.Path("x.lock"), false, second), IoError::kLockViolation);
  EXPECT_EQ(second, nullptr);
  first.reset();
  EXPECT_EQ(disk.LockFile(tree.Path("x.lock"), false, second), IoError::kNone);
  EXPECT_EQ(tree.Read("x.lock"), "");

  tree.Write("victim.txt", "keep me");
  ASSERT_EQ(::symlink(tree.Path("victim.txt").c_str(), tree.Path("l.lock").c_str()), 0);
  ASSERT_EQ(::symlink(tree.Path("gone").c_str(), tree.Path("d.lock").c_str()), 0);
  EXPECT_EQ(disk.LockFile(tree.Path("l.lock"), false, first), IoError::kAccessDenied);
  EXPECT_EQ(disk.LockFile(tree.Path("d.lock"), false, first), IoError::kAccessDenied);
  EXPECT_FALSE(tree.Exists("gone"));
  EXPECT_EQ(tree.Read("victim.txt"), "keep me");
}

TEST(PosixDiskTest, MakesFoldersWithTheirParents) {
  TempTree tree;
  PosixDisk disk;
  EXPECT_EQ(disk.MakeDirs(tree.Path("a/b/c")), IoError::kNone);
  EXPECT_EQ(disk.MakeDirs(tree.Path("a/b/c")), IoError::kNone);
  tree.Write("file", "x");
  EXPECT_EQ(disk.MakeDirs(tree.Path("file/sub")), IoError::kPathNotFound);
}

}  // namespace
}  // namespace sheaf
