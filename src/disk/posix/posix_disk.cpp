#include "disk/posix/posix_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "disk/names.h"
#include "disk/posix/errno_error.h"
#include "disk/posix/interrupted.h"
#include "disk/read_whole.h"

namespace sheaf {

namespace {

IoStatus LastError() { return FailureFromErrno(errno); }

#ifdef O_PATH
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// A path for the *at calls. The kernel refuses paths of PATH_MAX bytes or more, which a tree
// thousands of folders deep soon makes: such a path's folder is opened in parts short enough,
// and the call names the last component relative to it. Shorter paths pass unchanged.
class PathAt {
 public:
  explicit PathAt(const std::string& path) : name_(path.c_str()) {
    if (path.size() < PATH_MAX) return;
    const size_t last = path.find_last_not_of('/');
    const size_t cut = path.rfind('/', last) + 1;
    last_ = path.substr(cut);
    name_ = last_.c_str();
    for (size_t begin = 0; begin < cut;) {
      size_t end = cut;
      if (end - begin >= PATH_MAX) end = path.rfind('/', begin + PATH_MAX - 2) + 1;
      if (end <= begin) {
        error_ = ENAMETOOLONG;
        return;
      }
      const int next = ::openat(dir_, path.substr(begin, end - begin).c_str(), kFolderFlags);
      if (next < 0) {
        error_ = errno;
        return;
      }
      if (dir_ != AT_FDCWD) ::close(dir_);
      dir_ = next;
      begin = end;
    }
  }
  ~PathAt() {
    if (dir_ != AT_FDCWD) ::close(dir_);
  }
  PathAt(const PathAt&) = delete;
  PathAt& operator=(const PathAt&) = delete;

  int dir() const { return dir_; }
  const char* name() const { return name_; }
  // The errno value of a folder part that could not be opened, 0 when none.
  int error() const { return error_; }

 private:
  int dir_ = AT_FDCWD;
  std::string last_;
  const char* name_;
  int error_ = 0;
};

// openat() for any path; -1 with errno set on failure.
int OpenAt(const std::string& path, int flags, mode_t mode) {
  PathAt at(path);
  if (at.error() != 0) {
    errno = at.error();
    return -1;
  }
  return ::openat(at.dir(), at.name(), flags, mode);
}

// The error code of call(dir, name), an *at call on any path that returns 0 on success.
template <class Call>
IoStatus AtPath(const std::string& path, Call&& call) {
  PathAt at(path);
  if (at.error() != 0) return FailureFromErrno(at.error());
  return call(at.dir(), at.name()) == 0 ? IoError::kNone : LastError();
}

uint32_t HiddenBit(const std::string& name) {
  return name.size() > 1 && name[0] == '.' && name != ".." ? attr::kHidden : 0;
}

uint32_t AttributesOf(const std::string& name, const struct stat& st) {
  uint32_t word = 0;
  if (S_ISLNK(st.st_mode)) {
    word = attr::kReparsePoint;
  } else if (S_ISDIR(st.st_mode)) {
    word = attr::kDirectory;
  } else if (S_ISREG(st.st_mode)) {
    word = attr::kArchive | ((st.st_mode & S_IWUSR) ? 0 : attr::kReadOnly);
  } else {
    word = attr::kSystem;
  }
  return word | HiddenBit(name);
}

// The kind bits of AttributesOf from the type a folder's listing gives with the name; 0 where
// the file system gives none.
uint32_t KindOf(const std::string& name, unsigned char type) {
  uint32_t word = 0;
  switch (type) {
    case DT_UNKNOWN:
      return 0;
    case DT_LNK:
      word = attr::kReparsePoint;
      break;
    case DT_DIR:
      word = attr::kDirectory;
      break;
    case DT_REG:
      word = attr::kArchive;
      break;
    default:
      word = attr::kSystem;
  }
  return word | HiddenBit(name);
}

constexpr size_t kScratchSize = size_t(1) << 16;

// This thread's buffer for bytes on their way through.
char* Scratch() {
  static thread_local char buffer[kScratchSize];
  return buffer;
}

IoStatus ReadSome(int fd, char* buffer, size_t capacity, size_t& got) {
  const ssize_t n = Uninterrupted([&] { return ::read(fd, buffer, capacity); });
  if (n < 0) return LastError();
  got = static_cast<size_t>(n);
  return IoError::kNone;
}

// True when `relative` names something beneath a folder: names joined by '/', none of them
// empty, "." or "..".
bool IsBeneath(std::string_view relative) {
  if (relative.empty()) return false;
  for (size_t begin = 0;;) {
    const size_t end = std::min(relative.find('/', begin), relative.size());
    const std::string_view name = relative.substr(begin, end - begin);
    if (name.empty() || name == "." || name == "..") return false;
    if (end == relative.size()) return true;
    begin = end + 1;
  }
}

// openat() of `relative` beneath the folder `dir` with no link followed on the way or at the
// end (ELOOP where one is met); -1 with errno set on failure. One call where the kernel
// resolves beneath a folder itself, else a call per folder on the way.
int OpenBeneath(int dir, const std::string& relative, int flags, mode_t mode) {
  if (!IsBeneath(relative)) {
    errno = ENOENT;
    return -1;
  }
  flags |= O_NOFOLLOW | O_CLOEXEC;
  const size_t last = relative.rfind('/');
  if (last == std::string::npos) return ::openat(dir, relative.c_str(), flags, mode);
  open_how how{};
  how.flags = static_cast<uint64_t>(flags);
  how.mode = (flags & O_CREAT) ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const long fd = ::syscall(SYS_openat2, dir, relative.c_str(), &how, sizeof how);
  // What a folder on the way was moved out of the folder meanwhile ends outside it, which the
  // kernel tells as EXDEV: it is no longer there to open.
  if (fd < 0 && errno == EXDEV) errno = ENOENT;
  // Older kernels lack the call, and some sandboxes refuse it (EPERM); a path of PATH_MAX bytes
  // or more is refused by it. The walk below finds the same, a call per folder.
  if (fd >= 0 || (errno != ENOSYS && errno != EPERM && errno != ENAMETOOLONG)) {
    return static_cast<int>(fd);
  }
  int at = dir;
  for (size_t begin = 0; begin <= last;) {
    const size_t end = relative.find('/', begin);
    const std::string name = relative.substr(begin, end - begin);
    const int next = ::openat(at, name.c_str(), kFolderFlags | O_NOFOLLOW);
    int error = errno;
    // A link on the way is told as openat2 tells it: ELOOP, not ENOTDIR.
    struct stat st;
    if (next < 0 && error == ENOTDIR &&
        ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
      error = ELOOP;
    }
    if (at != dir) ::close(at);
    if (next < 0) {
      errno = error;
      return -1;
    }
    at = next;
    begin = end + 1;
  }
  const int fd_last = ::openat(at, relative.c_str() + last + 1, flags, mode);
  const int error = errno;
  ::close(at);
  errno = error;
  return fd_last;
}

// The error of an open that failed: a link where none may be (ELOOP under O_NOFOLLOW) is
// refused, not missing.
IoStatus OpenError(int flags) {
  return errno == ELOOP && (flags & O_NOFOLLOW) ? IoStatus(IoError::kAccessDenied) : LastError();
}

// The result of an open with `flags` that gave `fd`: its failure, or `fd` kept only when it is
// a regular file, so that a pipe or device named like a patch or like "root.sf" is never read
// or written: a file swapped after a listing is looked at through the descriptor itself.
// O_NONBLOCK, with which every open here is made so that opening a FIFO never waits, means
// nothing to a regular file and is left set rather than cost two more calls per open.
IoStatus KeepRegular(int& fd, int flags, struct stat& st) {
  if (fd < 0) return OpenError(flags);
  // What an exclusive create opens is the new, empty file it made.
  constexpr int kExclusive = O_CREAT | O_EXCL;
  if ((flags & kExclusive) == kExclusive) {
    st = {};
    st.st_mode = S_IFREG;
    return IoError::kNone;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    fd = -1;
    return IoError::kAccessDenied;
  }
  return IoError::kNone;
}

// Opens the regular file at `path`, as Disk::Open does.
IoStatus OpenRegular(const std::string& path, int flags, mode_t mode, int& fd, struct stat& st) {
  PathAt at(path);
  if (at.error() != 0) return FailureFromErrno(at.error());
  flags |= O_NONBLOCK | O_CLOEXEC;
  fd = ::openat(at.dir(), at.name(), flags, mode);
  return KeepRegular(fd, flags, st);
}

// Opens the regular file at `relative` beneath the folder `dir`, as Folder::Open does.
IoStatus OpenRegularBeneath(int dir, const std::string& relative, int flags, mode_t mode, int& fd,
                            struct stat& st) {
  flags |= O_NONBLOCK | O_NOFOLLOW;
  fd = OpenBeneath(dir, relative, flags, mode);
  return KeepRegular(fd, flags, st);
}

// The open flags of a mode. Writing never goes through a link, and a new file is never an
// existing name; reading follows links, which the listing has already left out of a scan.
int OpenFlags(OpenMode mode) {
  switch (mode) {
    case OpenMode::kRead:
      return O_RDONLY;
    case OpenMode::kCreate:
      return O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
    case OpenMode::kUpdate:
      return O_RDWR | O_APPEND | O_NOFOLLOW;
  }
  return O_RDONLY;
}

// The process's file-creation mask, read once: reading it means setting it.
mode_t CreationMask() {
  static const mode_t mask = [] {
    const mode_t current = ::umask(0);
    ::umask(current);
    return current;
  }();
  return mask;
}

IoStatus WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = Uninterrupted([&] { return ::write(fd, data, size); });
    if (n < 0) return LastError();
    data += n;
    size -= static_cast<size_t>(n);
  }
  return IoError::kNone;
}

class PosixFile : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  IoStatus Read(char* buffer, size_t capacity, size_t& got) override {
    got = 0;
    if (fd_ < 0) return IoError::kFileNotOpen;
    return ReadSome(fd_, buffer, capacity, got);
  }

  IoStatus Write(const char* data, size_t size) override {
    if (fd_ < 0) return IoError::kFileNotOpen;
    return WriteAll(fd_, data, size);
  }

  IoStatus Size(uint64_t& size) override {
    size = 0;
    if (fd_ < 0) return IoError::kFileNotOpen;
    struct stat st;
    if (::fstat(fd_, &st) != 0) return LastError();
    size = static_cast<uint64_t>(st.st_size);
    return IoError::kNone;
  }

  IoStatus Truncate(uint64_t size) override {
    if (fd_ < 0) return IoError::kFileNotOpen;
    return ::ftruncate(fd_, static_cast<off_t>(size)) == 0 ? IoError::kNone : LastError();
  }

  IoStatus Sync() override {
    if (fd_ < 0) return IoError::kFileNotOpen;
    return ::fsync(fd_) == 0 ? IoError::kNone : LastError();
  }

  IoStatus Close() override {
    if (fd_ < 0) return IoError::kFileNotOpen;
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? IoError::kNone : LastError();
  }

 private:
  int fd_;
};

// Copies the regular file at `from` beneath the folder `source` in as `name` of the folder
// `dir`, never over an existing name; the copy is made with the source's owner bits alone.
IoStatus CopyInto(int source, const std::string& from, int dir, const char* name, bool& at_source) {
  int in = -1;
  struct stat st;
  at_source = true;
  if (IoStatus code = OpenRegularBeneath(source, from, O_RDONLY, 0, in, st); code != IoError::kNone)
    return code;
  at_source = false;
  // Only what the creation mask takes away is put back afterwards, which most copies do not
  // need.
  const mode_t mode = st.st_mode & S_IRWXU;
  int out = ::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (out < 0) {
    IoStatus code = LastError();
    ::close(in);
    return code;
  }
  IoStatus code = IoError::kNone;
  // A call may copy less than asked: only one that copies nothing ends the file.
  for (;;) {
    const ssize_t n = Uninterrupted(
        [&] { return ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0); });
    if (n > 0) continue;
    if (n == 0) break;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
      code = LastError();
      break;
    }
    // No in-kernel copy here: fall back to reading and writing.
    char* buffer = Scratch();
    for (size_t got = 0;;) {
      code = ReadSome(in, buffer, kScratchSize, got);
      at_source = code != IoError::kNone;
      if (code != IoError::kNone || got == 0) break;
      code = WriteAll(out, buffer, got);
      if (code != IoError::kNone) break;
    }
    break;
  }
  if (code == IoError::kNone && (mode & ~CreationMask()) != mode && ::fchmod(out, mode) != 0) {
    code = LastError();
  }
  if (::close(out) != 0 && code == IoError::kNone) code = LastError();
  ::close(in);
  if (code != IoError::kNone) ::unlinkat(dir, name, 0);
  return code;
}

// A name of one entry of a folder: anything else could reach outside it.
bool IsEntryName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Reads the entries of the open folder `fd` (left open) that match and are allowed.
IoStatus ListFolder(int fd, const std::string& pattern, uint32_t allowed, ListDetail detail,
                    std::vector<DirEntry>& entries) {
  entries.clear();
  // A fresh open of the folder: a duplicate would share its reading position.
  const int own = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (own < 0) return LastError();
  DIR* dir = ::fdopendir(own);
  if (dir == nullptr) {
    const IoStatus code = LastError();
    ::close(own);
    return code;
  }
  const uint32_t excluded = attr::ListedOut(allowed);
  IoStatus code = IoError::kNone;
  for (;;) {
    errno = 0;
    const dirent* d = ::readdir(dir);
    if (d == nullptr) {
      code = LastError();
      break;
    }
    std::string name = d->d_name;
    if (!MatchesPattern(pattern, name)) continue;
    uint32_t word = detail == ListDetail::kKind ? KindOf(name, d->d_type) : 0;
    uint64_t size = 0;
    if (word == 0) {
      struct stat st;
      if (::fstatat(own, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      word = AttributesOf(name, st);
      if (S_ISREG(st.st_mode)) size = static_cast<uint64_t>(st.st_size);
    }
    if (word & excluded) continue;
    entries.push_back({std::move(name), word, size});
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return ListingBefore(a.name, b.name); });
  return code;
}

class PosixFolder : public Folder {
 public:
  // `spelled` is the folder's absolute path as the program reached it, for RealPath where the
  // system cannot name the folder (past PATH_MAX); empty for none.
  PosixFolder(int fd, std::string spelled) : fd_(fd), spelled_(std::move(spelled)) {}
  ~PosixFolder() override { ::close(fd_); }
  PosixFolder(const PosixFolder&) = delete;
  PosixFolder& operator=(const PosixFolder&) = delete;

  IoStatus List(const std::string& pattern, uint32_t allowed, ListDetail detail,
                std::vector<DirEntry>& entries) override {
    return ListFolder(fd_, pattern, allowed, detail, entries);
  }

  IoStatus OpenFolder(const std::string& relative, std::unique_ptr<Folder>& folder) override {
    folder.reset();
    // A link (ELOOP) or anything but a folder (ENOTDIR) is no folder to enter: kPathNotFound.
    const int fd = OpenBeneath(fd_, relative, O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0) return LastError();
    std::string spelled;
    if (!spelled_.empty()) spelled = (spelled_ == "/" ? "" : spelled_) + "/" + relative;
    folder = std::make_unique<PosixFolder>(fd, std::move(spelled));
    return IoError::kNone;
  }

  IoStatus CopyIn(Folder& source, const std::string& relative, const std::string& name,
                  bool& at_source) override {
    at_source = false;
    if (!IsEntryName(name)) return IoError::kPathNotFound;
    auto* from = dynamic_cast<PosixFolder*>(&source);
    if (from == nullptr) return IoError::kAccessDenied;
    return CopyInto(from->fd_, relative, fd_, name.c_str(), at_source);
  }

  IoStatus ClearReadOnly(const std::string& name) override {
    if (!IsEntryName(name)) return IoError::kPathNotFound;
    // Through an open of the file itself: fchmodat would follow a link.
    int fd = -1;
    struct stat st;
    if (IoStatus code = OpenRegularBeneath(fd_, name, O_RDONLY, 0, fd, st);
        code != IoError::kNone) {
      return code;
    }
    IoStatus code =
        ::fchmod(fd, (st.st_mode & 07777) | S_IWUSR) == 0 ? IoError::kNone : LastError();
    ::close(fd);
    return code;
  }

  IoStatus DeleteFile(const std::string& name) override {
    if (!IsEntryName(name)) return IoError::kPathNotFound;
    return ::unlinkat(fd_, name.c_str(), 0) == 0 ? IoError::kNone : LastError();
  }

  IoStatus Open(const std::string& relative, OpenMode mode, std::unique_ptr<File>& file) override {
    file.reset();
    int fd = -1;
    struct stat st;
    if (IoStatus code = OpenRegularBeneath(fd_, relative, OpenFlags(mode), 0600, fd, st);
        code != IoError::kNone) {
      return code;
    }
    file = std::make_unique<PosixFile>(fd);
    return IoError::kNone;
  }

  IoStatus ReadFile(const std::string& relative, uint64_t limit, std::string& bytes,
                    bool& fits) override {
    bytes.clear();
    fits = true;
    int fd = -1;
    struct stat st;
    if (IoStatus code = OpenRegularBeneath(fd_, relative, O_RDONLY, 0, fd, st);
        code != IoError::kNone) {
      return code;
    }
    PosixFile file(fd);
    return ReadWhole(file, static_cast<uint64_t>(st.st_size), limit, bytes, fits);
  }

  IoStatus RealPath(std::string& path) override {
    std::string link = "/proc/self/fd/" + std::to_string(fd_);
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) {
      if (spelled_.empty()) return n < 0 ? LastError() : IoStatus(IoError::kPathNotFound);
      path = spelled_;
      return IoError::kNone;
    }
    target.resize(static_cast<size_t>(n));
    path = std::move(target);
    return IoError::kNone;
  }

 private:
  int fd_;
  std::string spelled_;
};

class PosixLock : public Lock {
 public:
  PosixLock(int fd, bool was_open_to_others) : fd_(fd) { was_open_to_others_ = was_open_to_others; }
  // Closing the file drops the lock.
  ~PosixLock() override { ::close(fd_); }
  PosixLock(const PosixLock&) = delete;
  PosixLock& operator=(const PosixLock&) = delete;

 private:
  int fd_;
};

}  // namespace

IoStatus PosixDisk::MakeDirs(const std::string& path, Sharing sharing) {
  const mode_t mode = sharing == Sharing::kOwnerOnly ? 0700 : 0777;
  const auto make = [&path, mode] {
    return AtPath(path, [mode](int dir, const char* name) { return ::mkdirat(dir, name, mode); });
  };
  // The folder itself first, which is there or can be made on every build but the first; where a
  // folder above is missing, that one is made first, like mkdir -p. A failure is the first
  // folder's from the top that could not be made.
  IoStatus code = make();
  if (code == IoError::kFileNotFound) {
    const size_t end = path.find_last_not_of('/');
    const size_t cut = end == std::string::npos ? std::string::npos : path.rfind('/', end);
    if (cut != std::string::npos && cut > 0) {
      if (IoStatus above = MakeDirs(path.substr(0, cut), sharing); above != IoError::kNone) {
        return above;
      }
      code = make();
    }
  }
  if (code != IoError::kFileExists) return code;
  // Taken: by a folder (or a link to one), or by something else.
  struct stat st;
  code = AtPath(path, [&st](int dir, const char* name) { return ::fstatat(dir, name, &st, 0); });
  if (code != IoError::kNone) return code;
  return S_ISDIR(st.st_mode) ? IoError::kNone : IoStatus(IoError::kFileExists, EEXIST);
}

IoStatus PosixDisk::CurrentDir(std::string& path) {
  // Past PATH_MAX the C library finds the path by climbing the folders: slow, but exact.
  char* cwd = ::getcwd(nullptr, 0);
  if (cwd == nullptr) return LastError();
  path = cwd;
  ::free(cwd);
  return IoError::kNone;
}

IoStatus PosixDisk::List(const std::string& folder, const std::string& pattern, uint32_t allowed,
                         ListDetail detail, std::vector<DirEntry>& entries) {
  entries.clear();
  const int fd = OpenAt(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return LastError();
  const IoStatus code = ListFolder(fd, pattern, allowed, detail, entries);
  ::close(fd);
  return code;
}

IoStatus PosixDisk::DeleteFile(const std::string& path) {
  return AtPath(path, [](int dir, const char* name) { return ::unlinkat(dir, name, 0); });
}

IoStatus PosixDisk::Rename(const std::string& from, const std::string& to) {
  PathAt source(from);
  if (source.error() != 0) return FailureFromErrno(source.error());
  return AtPath(to, [&source](int dir, const char* name) {
    return ::renameat(source.dir(), source.name(), dir, name);
  });
}

IoStatus PosixDisk::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) {
  file.reset();
  int fd = -1;
  struct stat st;
  if (IoStatus code = OpenRegular(path, OpenFlags(mode), 0666, fd, st); code != IoError::kNone)
    return code;
  file = std::make_unique<PosixFile>(fd);
  return IoError::kNone;
}

IoStatus PosixDisk::OpenFolder(const std::string& path, std::unique_ptr<Folder>& folder) {
  folder.reset();
  const int fd = OpenAt(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) {
    // A link (ELOOP) or anything but a folder (ENOTDIR) as the last name is refused.
    return errno == ELOOP || errno == ENOTDIR ? IoStatus(IoError::kAccessDenied) : LastError();
  }
  folder = std::make_unique<PosixFolder>(fd, std::string());
  return IoError::kNone;
}

IoStatus PosixDisk::OpenTree(const std::string& path, std::unique_ptr<Folder>& folder) {
  folder.reset();
  if (path.empty()) return IoError::kPathNotFound;
  const int fd = OpenAt(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return LastError();
  // The path as reached, for a folder too deep for the system to name.
  std::string spelled = path;
  if (path[0] != '/') {
    if (CurrentDir(spelled) != IoError::kNone)
      spelled.clear();
    else
      spelled += (spelled == "/" ? "" : "/") + path;
  }
  while (spelled.size() > 1 && spelled.back() == '/') spelled.pop_back();
  folder = std::make_unique<PosixFolder>(fd, std::move(spelled));
  return IoError::kNone;
}

IoStatus PosixDisk::LockFile(const std::string& path, bool wait, std::unique_ptr<Lock>& lock) {
  lock.reset();
  int fd = -1;
  struct stat st;
  // Read-only is enough for flock, and the file is never written. Whoever can open it can hold
  // up every build: it is made for its owner alone.
  if (IoStatus code = OpenRegular(path, O_RDONLY | O_CREAT | O_NOFOLLOW, 0600, fd, st);
      code != IoError::kNone)
    return code;
  // Another user's lock file is refused rather than waited for: that user could hold it for
  // ever. One that others could open, made so by an earlier version, is made the owner's alone.
  constexpr mode_t kOthersOpen = S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
  const bool open_to_others = (st.st_mode & kOthersOpen) != 0;
  IoStatus refused = IoError::kNone;
  if (st.st_uid != ::geteuid()) {
    refused = IoError::kOwnedByAnotherUser;
  } else if (open_to_others && ::fchmod(fd, st.st_mode & S_IRWXU) != 0) {
    refused = LastError();
  }
  if (refused != IoError::kNone) {
    ::close(fd);
    return refused;
  }
  if (Uninterrupted([&] { return ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)); }) != 0) {
    // Without `wait`, another's lock gives EWOULDBLOCK: the lock violation.
    const IoStatus code = LastError();
    ::close(fd);
    return code;
  }
  lock = std::make_unique<PosixLock>(fd, open_to_others);
  return IoError::kNone;
}

IoStatus PosixDisk::SyncFolder(const std::string& path) {
  const int fd = OpenAt(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return LastError();
  IoStatus code = ::fsync(fd) == 0 ? IoError::kNone : LastError();
  ::close(fd);
  return code;
}

}  // namespace sheaf
