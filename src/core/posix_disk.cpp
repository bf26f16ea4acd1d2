/*
 * Implements the Disk operations with POSIX calls, returning 0 or an error code translated from
 * errno. Files are described by Windows-style attribute words derived from stat. Files are opened
 * only once confirmed regular, and each PosixFile owns its descriptor until Close or destruction.
 * Copying prefers copy_file_range and falls back to read and write.
 */
#include "posix_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "names.h"

namespace sheaf {

namespace {

int LastError() { return ErrorFromErrno(errno); }

// Symbolic links become reparse points, as List uses AT_SYMLINK_NOFOLLOW. A regular file is
// archive, plus read-only when the owner lacks write permission. Sockets, FIFOs and devices become
// system entries.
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
  // The size check keeps "." itself from counting as hidden, as well as "..".
  if (name.size() > 1 && name[0] == '.' && name != "..") word |= attr::kHidden;
  return word;
}

// Opens without blocking on a FIFO and refuses anything but a regular file, so a pipe or
// device named like a patch or like "root.sf" is never read or written.
int OpenRegular(const std::string& path, int flags, int& fd) {
  // O_NONBLOCK keeps open from waiting for a FIFO writer. It is cleared again once the file is
  // known to be regular.
  fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return LastError();
  struct stat st;
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!regular || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    fd = -1;
    // A non-regular file, or a failed fstat or fcntl, is reported as access denied whatever errno
    // says.
    return err::kAccessDenied;
  }
  return 0;
}

int WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // write may take only part of the buffer; the loop resumes after what was written and retries
    // when interrupted by a signal.
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

class PosixFile : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  // A single read: got may be below capacity, and 0 means end of file.
  int Read(char* buffer, size_t capacity, size_t& got) override {
    got = 0;
    if (fd_ < 0) return err::kFileNotOpen;
    for (;;) {
      ssize_t n = ::read(fd_, buffer, capacity);
      if (n >= 0) {
        got = static_cast<size_t>(n);
        return 0;
      }
      if (errno != EINTR) return LastError();
    }
  }

  int Write(const char* data, size_t size) override {
    if (fd_ < 0) return err::kFileNotOpen;
    return WriteAll(fd_, data, size);
  }

  int Close() override {
    if (fd_ < 0) return err::kFileNotOpen;
    int fd = fd_;
    // The descriptor is forgotten before close, so neither the destructor nor a second Close
    // closes it again.
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : LastError();
  }

 private:
  int fd_;
};

}  // namespace

int ErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return 0;
    case ENOENT:
      return err::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return err::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return err::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
      return err::kAccessDenied;
    case EEXIST:
      return err::kFileExists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return err::kDiskFull;
    case EIO:
      return err::kIoError;
    default:
      return error;
  }
}

PosixDisk::PosixDisk(std::string program_folder) : program_folder_(std::move(program_folder)) {}

PosixDisk PosixDisk::ForRunningProgram() {
  std::string exe(PATH_MAX, '\0');
  ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
  exe.resize(n > 0 ? static_cast<size_t>(n) : 0);
  // readlink adds no terminator, so the string is cut to n bytes. With no slash, rfind gives npos,
  // and npos + 1 wraps to 0, giving an empty folder. Otherwise "/usr/bin/tool" gives "/usr/bin/".
  return PosixDisk(exe.substr(0, exe.rfind('/') + 1));
}

int PosixDisk::MakeDirs(const std::string& path) {
  // Create each missing ancestor in turn, like mkdir -p.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    // The search starting at 1 skips a leading slash, so "/a/b" tries "/a" and then "/a/b". On the
    // last pass, npos takes the whole path.
    std::string part = path.substr(0, end);
    if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      return LastError();
    }
    if (end == std::string::npos) break;
  }
  struct stat st;
  // EEXIST is tolerated above even for a plain file, so this check reports a file in the way as
  // kFileExists.
  if (::stat(path.c_str(), &st) != 0) return LastError();
  return S_ISDIR(st.st_mode) ? 0 : err::kFileExists;
}

int PosixDisk::ChangeDir(const std::string& path) {
  if (path.empty()) return err::kPathNotFound;
  return ::chdir(path.c_str()) == 0 ? 0 : LastError();
}

int PosixDisk::CurrentDir(std::string& path) {
  char* cwd = ::getcwd(nullptr, 0);
  if (cwd == nullptr) return LastError();
  path = cwd;
  ::free(cwd);
  return 0;
}

int PosixDisk::List(const std::string& folder, const std::string& pattern, uint32_t allowed,
                    std::vector<DirEntry>& entries) {
  entries.clear();
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return LastError();
  // Hidden, system, volume-label and directory entries are dropped unless `allowed` names them.
  const uint32_t excluded =
      (attr::kHidden | attr::kSystem | attr::kVolumeLabel | attr::kDirectory) & ~allowed;
  int code = 0;
  for (;;) {
    // errno is cleared so that a null readdir can tell the end of the listing (code 0) from an
    // error.
    errno = 0;
    const dirent* d = ::readdir(dir);
    if (d == nullptr) {
      code = LastError();
      break;
    }
    std::string name = d->d_name;
    if (!MatchesPattern(pattern, name)) continue;
    struct stat st;
    // Entries that cannot be stat'ed, such as ones deleted meanwhile, are skipped.
    if (::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    uint32_t word = AttributesOf(name, st);
    if (word & excluded) continue;
    entries.push_back({std::move(name), word, S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0});
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return ListingBefore(a.name, b.name); });
  return code;
}

int PosixDisk::CopyFile(const std::string& from, const std::string& to) {
  int in = -1;
  if (int code = OpenRegular(from, O_RDONLY, in)) return code;
  struct stat st;
  ::fstat(in, &st);
  // Owner write is added for the copy's creation only: the source's mode is restored below.
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // O_EXCL makes an existing destination fail with EEXIST and leaves it untouched.
  if (out < 0) {
    int code = LastError();
    ::close(in);
    return code;
  }
  int code = 0;
  for (;;) {
    // With null offsets, each call copies up to 1 GiB and advances both file offsets. A count of 0
    // marks the end of the source.
    ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
    if (n > 0) continue;
    if (n == 0) break;
    if (errno == EINTR) continue;
    // Only errors meaning the in-kernel copy is unsupported fall through to the read-and-write
    // loop, which resumes from the current offsets.
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
      code = LastError();
      break;
    }
    // No in-kernel copy here: fall back to reading and writing.
    static thread_local char buffer[1 << 16];
    for (;;) {
      ssize_t r = ::read(in, buffer, sizeof buffer);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        code = r < 0 ? LastError() : 0;
        break;
      }
      if ((code = WriteAll(out, buffer, static_cast<size_t>(r)))) break;
    }
    break;
  }
  // The mask 07777 keeps permission, setuid, setgid and sticky bits and drops the file-type bits.
  if (code == 0 && ::fchmod(out, st.st_mode & 07777) != 0) code = LastError();
  if (::close(out) != 0 && code == 0) code = LastError();
  ::close(in);
  // On any failure, the partial destination is unlinked.
  if (code != 0) ::unlink(to.c_str());
  return code;
}

int PosixDisk::ClearReadOnly(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return LastError();
  return ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0 ? 0 : LastError();
}

int PosixDisk::DeleteFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : LastError();
}

int PosixDisk::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : LastError();
}

int PosixDisk::Truncate(const std::string& path, uint64_t size) {
  return ::truncate(path.c_str(), static_cast<off_t>(size)) == 0 ? 0 : LastError();
}

int PosixDisk::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) {
  file.reset();
  int flags = O_RDONLY;
  // kAppend and kCreate open write-only, and any other mode opens read-only. kCreate truncates an
  // existing file and creates a missing one with 0666, less the umask.
  if (mode == OpenMode::kAppend) flags = O_WRONLY | O_APPEND;
  if (mode == OpenMode::kCreate) flags = O_WRONLY | O_CREAT | O_TRUNC;
  int fd = -1;
  if (int code = OpenRegular(path, flags, fd)) return code;
  file = std::make_unique<PosixFile>(fd);
  return 0;
}

std::string PosixDisk::ProgramFolder() { return program_folder_; }

}  // namespace sheaf
