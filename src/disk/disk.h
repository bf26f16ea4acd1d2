#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "disk/io_error.h"

namespace sheaf {

// The disk seam. Every call returns its status (IoError::kNone on success, else the code with the
// system's number behind it) and raises nothing but std::bad_alloc (io_failure.h says where a
// failure goes from there). After a failure an
// out-parameter holds nothing to rely on, unless the call says what it holds.

// The separator the program spells its own paths with.
#ifdef _WIN32
inline constexpr std::string_view kSeparator = "\\";
#else
inline constexpr std::string_view kSeparator = "/";
#endif

// File attribute bits as a directory search reports them.
namespace attr {
inline constexpr uint32_t kReadOnly = 0x01;
inline constexpr uint32_t kHidden = 0x02;
inline constexpr uint32_t kSystem = 0x04;
inline constexpr uint32_t kVolumeLabel = 0x08;
inline constexpr uint32_t kDirectory = 0x10;
inline constexpr uint32_t kArchive = 0x20;
inline constexpr uint32_t kAnyFile = 0x3F;
inline constexpr uint32_t kNormal = 0x80;
inline constexpr uint32_t kTemporary = 0x100;
inline constexpr uint32_t kReparsePoint = 0x400;
inline constexpr uint32_t kCompressed = 0x800;
inline constexpr uint32_t kOffline = 0x1000;
inline constexpr uint32_t kNotContentIndexed = 0x2000;
inline constexpr uint32_t kEncrypted = 0x4000;
// The bits that leave an entry out of a listing that allows `allowed` (see Disk::List).
inline constexpr uint32_t ListedOut(uint32_t allowed) {
  return (kHidden | kSystem | kVolumeLabel | kDirectory) & ~allowed;
}
}  // namespace attr

struct DirEntry {
  std::string name;
  uint32_t attributes = 0;
  uint64_t size = 0;
};

// What a listing tells of each entry besides its name.
enum class ListDetail {
  kFull,  // every attribute bit and the size
  // Only the bits that tell a folder, a link or junction, another kind of entry and a hidden
  // one; no size. What the system gives with the names alone, where finding more is a call
  // per entry.
  kKind,
};

// An open file.
class File {
 public:
  virtual ~File() = default;
  virtual IoStatus Read(char* buffer, size_t capacity, size_t& got) = 0;
  virtual IoStatus Write(const char* data, size_t size) = 0;
  // The file's size as the system tells it now, nothing read: a file that another program
  // changes meanwhile may read longer or shorter.
  virtual IoStatus Size(uint64_t& size) = 0;
  // Cuts the file to `size` bytes; the file is open for writing.
  virtual IoStatus Truncate(uint64_t size) = 0;
  // Returns once what was written is on stable storage.
  virtual IoStatus Sync() = 0;
  virtual IoStatus Close() = 0;
};

// Who may reach a folder that a call makes.
enum class Sharing {
  kUsual,      // as the process's file-creation mask allows
  kOwnerOnly,  // its owner alone (0700 on POSIX); on Windows the access it inherits stands
};

enum class OpenMode {
  kRead,    // existing file, from its start
  kCreate,  // a new file: fails with IoError::kFileExists when the name is taken by anything
  kUpdate,  // existing file, reading from its start and writing at its end
};

// A folder opened once: its entries are named relative to it, and no name is followed
// through a link (a link is listed, deleted or refused as a name of its own). Where a call takes
// a relative path (names joined by the separator), every folder on the way is a real folder
// beneath this one: a link, "." or ".." anywhere on it is refused, so nothing outside is reached.
// The files it makes (Open with kCreate, CopyIn) are its owner's alone on POSIX (0600, a copy
// with its source's owner bits): they are a build's copies, which no one else may read or change.
class Folder {
 public:
  virtual ~Folder() = default;
  // As Disk::List, for this folder.
  virtual IoStatus List(const std::string& pattern, uint32_t allowed, ListDetail detail,
                        std::vector<DirEntry>& entries) = 0;
  // Opens the real folder at `relative`: where a link or anything but a folder stands there, it
  // fails with IoError::kPathNotFound, as for a name that is gone.
  virtual IoStatus OpenFolder(const std::string& relative, std::unique_ptr<Folder>& folder) = 0;
  // Copies the regular file at `relative` beneath `source` in as `name`: fails with
  // IoError::kFileExists when the name is taken; the copy keeps the source's attributes. On
  // failure `at_source` tells whether opening or reading the source failed, rather than making
  // or writing the copy, so that a message names the file that failed.
  virtual IoStatus CopyIn(Folder& source, const std::string& relative, const std::string& name,
                          bool& at_source) = 0;
  virtual IoStatus ClearReadOnly(const std::string& name) = 0;
  virtual IoStatus DeleteFile(const std::string& name) = 0;
  // Opens a regular file at `relative`; a link, folder, pipe or device is refused with
  // IoError::kAccessDenied before anything is read from it or written to it.
  virtual IoStatus Open(const std::string& relative, OpenMode mode,
                        std::unique_ptr<File>& file) = 0;
  // Reads the whole regular file at `relative` into `bytes` when it holds at most `limit` bytes,
  // and sets `fits`; of a larger one, `fits` is false and `bytes` not its text. Refuses what Open
  // refuses, before any byte is read. A file ends only where a read finds nothing more.
  virtual IoStatus ReadFile(const std::string& relative, uint64_t limit, std::string& bytes,
                            bool& fits) = 0;
  // The folder's absolute path as the system resolves it, spelled as CurrentDir spells it.
  virtual IoStatus RealPath(std::string& path) = 0;
};

// An exclusive lock, held until destroyed; the system drops it when its process dies.
class Lock {
 public:
  virtual ~Lock() = default;
  // The lock file was there already and other users could open it, and so hold up every build:
  // it is its owner's alone from now on, and a front end says so, that once.
  bool was_open_to_others() const { return was_open_to_others_; }

 protected:
  bool was_open_to_others_ = false;
};

// The program's whole view of files and folders; the engine calls nothing else.
// Paths are byte strings.
class Disk {
 public:
  virtual ~Disk() = default;

  // Makes the folder `path` and every missing folder above it, each shared as `sharing` says.
  // Fails with IoError::kFileExists where something other than a folder stands at `path`.
  virtual IoStatus MakeDirs(const std::string& path, Sharing sharing = Sharing::kUsual) = 0;
  // The folder the process started in, as the system resolves it; a relative path is taken from
  // it, and nothing changes it.
  virtual IoStatus CurrentDir(std::string& path) = 0;
  // Entries of `folder` whose names match `pattern`, leaving out those that carry a hidden,
  // system, volume-label or directory bit missing from `allowed`; in a stable order.
  virtual IoStatus List(const std::string& folder, const std::string& pattern, uint32_t allowed,
                        ListDetail detail, std::vector<DirEntry>& entries) = 0;
  virtual IoStatus DeleteFile(const std::string& path) = 0;
  // Replaces `to` if it exists.
  virtual IoStatus Rename(const std::string& from, const std::string& to) = 0;
  // Regular files only: a folder, a pipe or a device is refused. Reading follows a link at the
  // last name as the system does (a file served through a link or a file-system filter reads as
  // itself); the writing modes refuse a link as the last name.
  virtual IoStatus Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) = 0;
  // Opens a real folder: when the last name is a link, a junction or not a folder at all, it
  // fails with IoError::kAccessDenied.
  virtual IoStatus OpenFolder(const std::string& path, std::unique_ptr<Folder>& folder) = 0;
  // Opens the folder the user named as a tree to walk: the path is resolved as the system
  // resolves it, a link at its end followed; what is beneath it is then reached through the
  // folder alone.
  virtual IoStatus OpenTree(const std::string& path, std::unique_ptr<Folder>& folder) = 0;
  // Takes the exclusive lock of the file `path`, creating it empty when missing (never through
  // a link), for its owner alone. Without `wait`, fails at once with IoError::kLockViolation
  // while another holds it. A lock file of another user is refused at once with
  // IoError::kOwnedByAnotherUser (POSIX; on Windows the folder's access list decides who opens it).
  virtual IoStatus LockFile(const std::string& path, bool wait, std::unique_ptr<Lock>& lock) = 0;
  // Returns once the folder's entries (a rename in it) are on stable storage.
  virtual IoStatus SyncFolder(const std::string& path) = 0;
};

}  // namespace sheaf
