#include "win32_disk.h"

#include <algorithm>
#include <utility>

#include "names.h"
#include "wide_path.h"
#include "windows_api.h"

namespace sheaf {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The most one ReadFile or WriteFile call is given.
constexpr size_t kChunk = size_t(1) << 30;

// The error for a system error code.
constexpr IoError SystemError(DWORD code) { return static_cast<IoError>(code); }

// GetLastError(), never 0 after a call that failed.
IoError LastError() {
  const DWORD code = GetLastError();
  return code != 0 ? SystemError(code) : IoError::kIoError;
}

// Windows says 80 or 183 for a taken name depending on the call; the engine knows 80.
IoError TakenAsFileExists(IoError code) {
  return code == SystemError(ERROR_ALREADY_EXISTS) ? IoError::kFileExists : code;
}

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  Handle& operator=(Handle&&) = delete;

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

 private:
  HANDLE handle_;
};

// The path of an open file or folder as the system resolves it, in CurrentDir's spelling.
IoError FinalPath(HANDLE handle, std::wstring& path) {
  std::wstring final(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return LastError();
    const bool fits = n < final.size();
    final.resize(n);
    if (fits) break;
  }
  path = WithoutPrefix(final);
  return IoError::kNone;
}

// FinalPath, or `entered` (the full path the folder was opened by) where the system cannot
// name the handle: some network and RAM-disk drivers, and Wine past MAX_PATH (error 234).
std::string FinalPathOr(HANDLE handle, const std::wstring& entered) {
  std::wstring final;
  return Narrow(FinalPath(handle, final) == IoError::kNone ? final : entered);
}

// Refuses what is not a regular file: a folder, a device or a pipe, and unless `follow`, a link
// or junction (opened as itself through FILE_FLAG_OPEN_REPARSE_POINT).
IoError RefuseAllButRegular(HANDLE handle, bool follow = false) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return IoError::kAccessDenied;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return LastError();
  const DWORD refused = FILE_ATTRIBUTE_DIRECTORY | (follow ? 0 : FILE_ATTRIBUTE_REPARSE_POINT);
  if (info.dwFileAttributes & refused) return IoError::kAccessDenied;
  return IoError::kNone;
}

class Win32File : public File {
 public:
  Win32File(HANDLE handle, bool at_end) : handle_(handle), at_end_(at_end) {}
  ~Win32File() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  IoError Read(char* buffer, size_t capacity, size_t& got) override {
    got = 0;
    if (handle_ == INVALID_HANDLE_VALUE) return IoError::kFileNotOpen;
    DWORD n = 0;
    if (!ReadFile(handle_, buffer, static_cast<DWORD>(std::min(capacity, kChunk)), &n, nullptr)) {
      return LastError();
    }
    got = n;
    return IoError::kNone;
  }

  IoError Write(const char* data, size_t size) override {
    if (handle_ == INVALID_HANDLE_VALUE) return IoError::kFileNotOpen;
    while (size > 0) {
      // An offset of all ones writes at the end of the file, as FILE_APPEND_DATA access does,
      // while reads go on from where they were.
      OVERLAPPED end{};
      end.Offset = end.OffsetHigh = 0xFFFFFFFF;
      DWORD n = 0;
      if (!WriteFile(handle_, data, static_cast<DWORD>(std::min(size, kChunk)), &n,
                     at_end_ ? &end : nullptr)) {
        return LastError();
      }
      data += n;
      size -= n;
    }
    return IoError::kNone;
  }

  IoError Truncate(uint64_t size) override {
    if (handle_ == INVALID_HANDLE_VALUE) return IoError::kFileNotOpen;
    LARGE_INTEGER cut;
    cut.QuadPart = static_cast<LONGLONG>(size);
    // SetEndOfFile cuts at the file pointer, which then stays at the new end for appending.
    if (!SetFilePointerEx(handle_, cut, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_)) {
      return LastError();
    }
    return IoError::kNone;
  }

  IoError Sync() override {
    if (handle_ == INVALID_HANDLE_VALUE) return IoError::kFileNotOpen;
    return FlushFileBuffers(handle_) ? IoError::kNone : LastError();
  }

  IoError Close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return IoError::kFileNotOpen;
    return CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) ? IoError::kNone : LastError();
  }

 private:
  HANDLE handle_;
  bool at_end_;
};

// With `follow`, the system resolves a reparse point at the last name as it would for any
// program: a link reaches its target, and a file whose data a file-system filter serves (a
// cloud placeholder, a deduplicated file) opens as that file.
IoError OpenRegular(const std::wstring& path, OpenMode mode, bool follow,
                    std::unique_ptr<File>& file) {
  file.reset();
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  switch (mode) {
    case OpenMode::kRead:
      break;
    case OpenMode::kAppend:
      access = GENERIC_WRITE;
      break;
    case OpenMode::kCreate:
      access = GENERIC_WRITE;
      disposition = CREATE_NEW;
      break;
    case OpenMode::kUpdate:
      access = GENERIC_READ | GENERIC_WRITE;
      break;
  }
  // Shared for deleting too: the engine may rename or delete a name while it is open.
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  Handle handle(CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, flags, nullptr));
  if (!handle.valid()) return TakenAsFileExists(LastError());
  if (IoError code = RefuseAllButRegular(handle.get(), follow); code != IoError::kNone) return code;
  const bool at_end = mode == OpenMode::kAppend || mode == OpenMode::kUpdate;
  file = std::make_unique<Win32File>(handle.release(), at_end);
  return IoError::kNone;
}

IoError ListFolder(const std::wstring& folder, const std::string& pattern, uint32_t allowed,
                   std::vector<DirEntry>& entries) {
  entries.clear();
  // Every name is listed and the pattern matched here: the system's own match also takes the
  // generated 8.3 names, so that "*.vkp" would find "x.vkpx" by "X~1.VKP".
  const std::wstring search = ForSystem(JoinName(folder, L"*"));
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileExW(search.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                 nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    const IoError code = LastError();
    // An empty root folder has not even "." and "..".
    return code == SystemError(ERROR_FILE_NOT_FOUND) ? IoError::kNone : code;
  }
  const uint32_t excluded = attr::ListedOut(allowed);
  do {
    const std::wstring_view wide = data.cFileName;
    if (wide == L"." || wide == L".." || (data.dwFileAttributes & excluded)) continue;
    std::string name = Narrow(wide);
    if (!MatchesPattern(pattern, name)) continue;
    entries.push_back({std::move(name), data.dwFileAttributes,
                       (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow});
  } while (FindNextFileW(find, &data));
  const IoError code = LastError();
  FindClose(find);
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return ListingBefore(a.name, b.name); });
  return code == SystemError(ERROR_NO_MORE_FILES) ? IoError::kNone : code;
}

class Win32Folder : public Folder {
 public:
  Win32Folder(const Win32Disk& disk, Handle handle, std::wstring path)
      : disk_(disk), handle_(std::move(handle)), path_(std::move(path)) {}

  IoError List(const std::string& pattern, uint32_t allowed,
               std::vector<DirEntry>& entries) override {
    return ListFolder(path_, pattern, allowed, entries);
  }

  IoError CopyIn(const std::string& from, const std::string& name) override {
    std::wstring source, target;
    if (IoError code = disk_.SystemPath(from, source); code != IoError::kNone) return code;
    if (IoError code = Entry(name, target); code != IoError::kNone) return code;
    // Refused when the name is taken, by a link too; the copy takes the source's attributes.
    if (!CopyFileW(source.c_str(), target.c_str(), TRUE)) return TakenAsFileExists(LastError());
    return IoError::kNone;
  }

  IoError ClearReadOnly(const std::string& name) override {
    std::wstring path;
    if (IoError code = Entry(name, path); code != IoError::kNone) return code;
    Handle entry(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll,
                             nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!entry.valid()) return LastError();
    FILE_BASIC_INFO info;
    if (!GetFileInformationByHandleEx(entry.get(), FileBasicInfo, &info, sizeof info)) {
      return LastError();
    }
    if (!(info.FileAttributes & FILE_ATTRIBUTE_READONLY)) return IoError::kNone;
    // Times of 0 are left as they are.
    FILE_BASIC_INFO change{};
    change.FileAttributes = info.FileAttributes & ~DWORD(FILE_ATTRIBUTE_READONLY);
    if (change.FileAttributes == 0) change.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(entry.get(), FileBasicInfo, &change, sizeof change)) {
      return LastError();
    }
    return IoError::kNone;
  }

  IoError DeleteFile(const std::string& name) override {
    std::wstring path;
    if (IoError code = Entry(name, path); code != IoError::kNone) return code;
    // Deleted through a handle to the name itself, so that a link goes rather than its target.
    // A folder is refused at the open, as DeleteFileW refuses it.
    Handle entry(CreateFileW(path.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!entry.valid()) return LastError();
    FILE_DISPOSITION_INFO dispose = {TRUE};
    if (!SetFileInformationByHandle(entry.get(), FileDispositionInfo, &dispose, sizeof dispose)) {
      return LastError();
    }
    return IoError::kNone;
  }

  IoError Open(const std::string& name, OpenMode mode, std::unique_ptr<File>& file) override {
    file.reset();
    std::wstring path;
    if (IoError code = Entry(name, path); code != IoError::kNone) return code;
    return OpenRegular(path, mode, false, file);
  }

  IoError RealPath(std::string& path) override {
    path = FinalPathOr(handle_.get(), path_);
    return IoError::kNone;
  }

 private:
  IoError Entry(const std::string& name, std::wstring& path) const {
    std::wstring wide;
    if (!Widen(name, wide)) return SystemError(ERROR_NO_UNICODE_TRANSLATION);
    path = ForSystem(JoinName(path_, wide));
    return IoError::kNone;
  }

  const Win32Disk& disk_;
  Handle handle_;
  std::wstring path_;
};

class Win32Lock : public Lock {
 public:
  explicit Win32Lock(Handle handle) : handle_(std::move(handle)) {}
  ~Win32Lock() override {
    OVERLAPPED first_byte{};
    UnlockFileEx(handle_.get(), 0, 1, 0, &first_byte);
  }

 private:
  Handle handle_;
};

}  // namespace

Win32Disk::Win32Disk(std::string program_folder) : program_folder_(std::move(program_folder)) {}

Win32Disk Win32Disk::ForRunningProgram() {
  std::wstring exe(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    const bool fits = n < exe.size();
    exe.resize(fits ? n : exe.size() * 2);
    if (fits) break;
  }
  const size_t cut = exe.find_last_of(L"\\:");
  return Win32Disk(cut == std::wstring::npos ? std::string() : Narrow(exe.substr(0, cut + 1)));
}

IoError Win32Disk::FullPath(const std::string& path, std::wstring& full) const {
  std::wstring wide;
  if (!Widen(path, wide)) return SystemError(ERROR_NO_UNICODE_TRANSLATION);
  // The empty path names nothing; Wine's GetFullPathNameW fails on it without an error code.
  if (wide.empty()) return IoError::kPathNotFound;
  const bool drive_relative = wide.size() >= 2 && wide[1] == L':' && RootLength(wide) == 0;
  if (!deep_dir_.empty() && RootLength(wide) == 0 && !drive_relative) {
    full = Resolve(deep_dir_, wide);
    return IoError::kNone;
  }
  full.assign(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return LastError();
    const bool fits = n < full.size();
    full.resize(n);
    if (fits) return IoError::kNone;
  }
}

IoError Win32Disk::SystemPath(const std::string& path, std::wstring& wide) const {
  if (IoError code = FullPath(path, wide); code != IoError::kNone) return code;
  wide = ForSystem(std::move(wide));
  return IoError::kNone;
}

IoError Win32Disk::MakeDirs(const std::string& path) {
  std::wstring full;
  if (IoError code = FullPath(path, full); code != IoError::kNone) return code;
  // Each missing ancestor in turn, like mkdir -p; one that exists answers 183. A failure counts
  // only when the folder is missing at the end (an existing drive root may answer 5).
  IoError failure = IoError::kNone;
  const size_t root = RootLength(full);
  for (size_t end = full.find(L'\\', root);; end = full.find(L'\\', end + 1)) {
    const std::wstring part = ForSystem(full.substr(0, end));
    if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      failure = LastError();
    }
    if (end == std::wstring::npos) break;
  }
  const DWORD attributes = GetFileAttributesW(ForSystem(full).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return failure != IoError::kNone ? failure : LastError();
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? IoError::kNone
                                                 : SystemError(ERROR_ALREADY_EXISTS);
}

IoError Win32Disk::ChangeDir(const std::string& path) {
  std::wstring full;
  if (IoError code = FullPath(path, full); code != IoError::kNone) return code;
  TrimSeparators(full);
  if (full.size() < kLongPath) {
    if (!SetCurrentDirectoryW(full.c_str())) return LastError();
    deep_dir_.clear();
    return IoError::kNone;
  }
  const DWORD attributes = GetFileAttributesW(ForSystem(full).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return SystemError(ERROR_DIRECTORY);
  deep_dir_ = std::move(full);
  return IoError::kNone;
}

IoError Win32Disk::CurrentDir(std::string& path) {
  // The final path of the folder itself, not GetCurrentDirectoryW's copy of the name it was
  // entered by: so it is spelled as Folder::RealPath spells it (case as stored, links resolved).
  const std::wstring dir = deep_dir_.empty() ? std::wstring(L".") : ForSystem(deep_dir_);
  Handle handle(CreateFileW(dir.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.valid()) return LastError();
  std::wstring entered = deep_dir_;
  if (entered.empty()) {
    entered.resize(GetCurrentDirectoryW(0, nullptr));
    entered.resize(GetCurrentDirectoryW(static_cast<DWORD>(entered.size()), entered.data()));
    TrimSeparators(entered);
  }
  path = FinalPathOr(handle.get(), entered);
  return IoError::kNone;
}

// A directory search gives every attribute and the size with the name, whatever was asked.
IoError Win32Disk::List(const std::string& folder, const std::string& pattern, uint32_t allowed,
                        ListDetail, std::vector<DirEntry>& entries) {
  entries.clear();
  std::wstring full;
  if (IoError code = FullPath(folder.empty() ? "." : folder, full); code != IoError::kNone)
    return code;
  return ListFolder(full, pattern, allowed, entries);
}

IoError Win32Disk::DeleteFile(const std::string& path) {
  std::wstring wide;
  if (IoError code = SystemPath(path, wide); code != IoError::kNone) return code;
  return DeleteFileW(wide.c_str()) ? IoError::kNone : LastError();
}

IoError Win32Disk::Rename(const std::string& from, const std::string& to) {
  std::wstring source, target;
  if (IoError code = SystemPath(from, source); code != IoError::kNone) return code;
  if (IoError code = SystemPath(to, target); code != IoError::kNone) return code;
  // Write-through: returns once the rename is on disk, which is what SyncFolder relies on.
  if (!MoveFileExW(source.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return LastError();
  }
  return IoError::kNone;
}

IoError Win32Disk::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) {
  file.reset();
  std::wstring wide;
  if (IoError code = SystemPath(path, wide); code != IoError::kNone) return code;
  // Reading follows links, as PosixDisk's does; writing never does.
  return OpenRegular(wide, mode, mode == OpenMode::kRead, file);
}

IoError Win32Disk::ReadFile(const std::string& path, uint64_t limit, std::string& bytes,
                            bool& fits) {
  bytes.clear();
  fits = true;
  std::wstring wide;
  if (IoError code = SystemPath(path, wide); code != IoError::kNone) return code;
  // As a copy's source: the listing has left links out, and one met now is refused.
  std::unique_ptr<File> file;
  if (IoError code = OpenRegular(wide, OpenMode::kRead, false, file); code != IoError::kNone) {
    return code;
  }
  constexpr size_t kPiece = size_t(1) << 16;
  size_t size = 0;
  for (size_t want = static_cast<size_t>(std::min<uint64_t>(limit, kPiece - 1)) + 1;;
       want = std::max(size, kPiece)) {
    if (bytes.size() < size + want) bytes.resize(size + want);
    size_t got = 0;
    if (IoError code = file->Read(bytes.data() + size, want, got); code != IoError::kNone) {
      return code;
    }
    if (got == 0) break;
    size += got;
    if (size > limit) {
      fits = false;
      break;
    }
  }
  bytes.resize(size);
  return file->Close();
}

IoError Win32Disk::OpenFolder(const std::string& path, std::unique_ptr<Folder>& folder) {
  folder.reset();
  std::wstring full;
  if (IoError code = FullPath(path, full); code != IoError::kNone) return code;
  TrimSeparators(full);
  // Held open without FILE_SHARE_DELETE, the folder cannot be renamed or removed meanwhile. The
  // share mode counts only with data access: hence FILE_LIST_DIRECTORY, not attributes alone.
  Handle handle(CreateFileW(ForSystem(full).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle.valid()) return LastError();
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle.get(), &info)) return LastError();
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return IoError::kAccessDenied;
  }
  folder = std::make_unique<Win32Folder>(*this, std::move(handle), std::move(full));
  return IoError::kNone;
}

IoError Win32Disk::LockFile(const std::string& path, bool wait, std::unique_ptr<Lock>& lock) {
  lock.reset();
  std::wstring wide;
  if (IoError code = SystemPath(path, wide); code != IoError::kNone) return code;
  // Read access is enough to lock, and works on a read-only lock file too.
  Handle handle(CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle.valid()) return LastError();
  if (IoError code = RefuseAllButRegular(handle.get()); code != IoError::kNone) return code;
  // Locks belong to the handle: a second handle conflicts even in this process.
  OVERLAPPED first_byte{};
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (!LockFileEx(handle.get(), flags, 0, 1, 0, &first_byte)) return LastError();
  lock = std::make_unique<Win32Lock>(std::move(handle));
  return IoError::kNone;
}

IoError Win32Disk::SyncFolder(const std::string& path) {
  // Nothing to flush: Rename's MOVEFILE_WRITE_THROUGH returns only once the rename is on disk,
  // and FlushFileBuffers on a folder wants GENERIC_WRITE, which some systems refuse for
  // folders. The folder is still checked, so that a missing one is reported as on POSIX.
  std::wstring wide;
  if (IoError code = SystemPath(path, wide); code != IoError::kNone) return code;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? IoError::kNone : SystemError(ERROR_DIRECTORY);
}

std::string Win32Disk::ProgramFolder() { return program_folder_; }

}  // namespace sheaf
