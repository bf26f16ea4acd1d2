#include "disk/win32/win32_disk.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>

#include "base/windows_api.h"
#include "disk/names.h"
#include "disk/read_whole.h"
#include "disk/win32/wide_path.h"
// After <windows.h>, which it needs.
#include <winternl.h>

// Exported by ntdll.dll, declared by the driver kit rather than <winternl.h>.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PVOID apc_routine,
                                               PVOID apc_context, PIO_STATUS_BLOCK io, PVOID buffer,
                                               ULONG length, FILE_INFORMATION_CLASS info_class,
                                               BOOLEAN single_entry, PUNICODE_STRING mask,
                                               BOOLEAN restart);

namespace sheaf {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A folder held open without FILE_SHARE_DELETE cannot be renamed or removed meanwhile. The
// share mode counts only with data access: hence FILE_LIST_DIRECTORY, not attributes alone.
constexpr DWORD kShareFolder = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_TRAVERSE;
// The most one ReadFile or WriteFile call is given.
constexpr size_t kChunk = size_t(1) << 30;
// Folders a tree keeps open of those met beneath its root, at most: past that they are let go and
// opened again where needed.
constexpr size_t kHeldFolders = 4096;

constexpr NTSTATUS kNoMoreFiles = static_cast<NTSTATUS>(0x80000006);
constexpr NTSTATUS kNoSuchFile = static_cast<NTSTATUS>(0xC000000F);
constexpr NTSTATUS kInvalidInfoClass = static_cast<NTSTATUS>(0xC0000003);
constexpr NTSTATUS kInvalidParameter = static_cast<NTSTATUS>(0xC000000D);
constexpr NTSTATUS kNotSupported = static_cast<NTSTATUS>(0xC00000BB);

// What the layer says inside itself of a name it will not follow: a reparse point, or a handle
// whose own name is not the one opened. Windows' own code for a stop at a link; each call
// reports it as its contract says (kAccessDenied, or kPathNotFound for a folder to enter).
constexpr IoError kLinked = static_cast<IoError>(681);  // ERROR_STOPPED_ON_SYMLINK

// Files and folders opened so far, by every call that opens one (Win32Disk::Opens).
std::atomic<uint64_t> opens{0};

IoStatus Refused(IoStatus code, IoStatus as) { return code == kLinked ? as : code; }

// GetLastError(), never 0 after a call that failed.
IoStatus LastError() {
  const DWORD code = GetLastError();
  return code != 0 ? ErrorFromSystem(code) : IoError::kIoError;
}

IoStatus StatusError(NTSTATUS status) { return ErrorFromSystem(RtlNtStatusToDosError(status)); }

// Windows says 80 or 183 for a taken name depending on the call; the engine knows 80.
IoStatus TakenAsFileExists(IoStatus code) {
  return code == ErrorFromSystem(ERROR_ALREADY_EXISTS) ? IoError::kFileExists : code;
}

class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  Handle(Handle&& other) noexcept : handle_(other.release()) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      if (valid()) CloseHandle(handle_);
      handle_ = other.release();
    }
    return *this;
  }

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

 private:
  HANDLE handle_;
};

bool SameName(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// One name of a folder's entry: none that could reach outside it (a drive or a stream too).
bool IsEntryName(std::wstring_view name) {
  return !name.empty() && name != L"." && name != L".." &&
         name.find_first_of(L"\\/:") == std::wstring_view::npos;
}

// True when `relative` names something beneath a folder: entry names joined by "\".
bool IsBeneath(std::wstring_view relative) {
  for (size_t begin = 0;;) {
    const size_t end = std::min(relative.find(L'\\', begin), relative.size());
    if (!IsEntryName(relative.substr(begin, end - begin))) return false;
    if (end == relative.size()) return true;
    begin = end + 1;
  }
}

// The path of an open file or folder as the system resolves it, in CurrentDir's spelling.
IoStatus FinalPath(HANDLE handle, std::wstring& path) {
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

// FinalPath, or `entered` (the full path the folder was reached by) where the system cannot
// name the handle: some network and RAM-disk drivers, and Wine past MAX_PATH (error 234).
std::string FinalPathOr(HANDLE handle, const std::wstring& entered) {
  std::wstring final;
  return Narrow(FinalPath(handle, final) == IoError::kNone ? final : entered);
}

// The handle's path on its volume ("\Users\x"), as the file system names what was opened;
// empty where it cannot tell.
std::wstring VolumePath(HANDLE handle) {
  std::vector<char> buffer(sizeof(FILE_NAME_INFO) + MAX_PATH * sizeof(wchar_t));
  for (;;) {
    const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buffer.data());
    if (GetFileInformationByHandleEx(handle, FileNameInfo, buffer.data(),
                                     static_cast<DWORD>(buffer.size()))) {
      return std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t));
    }
    if (GetLastError() != ERROR_MORE_DATA || buffer.size() > (size_t(1) << 17)) return {};
    buffer.resize(
        std::max<size_t>(buffer.size() * 2, sizeof(FILE_NAME_INFO) + info->FileNameLength));
  }
}

// Whether `handle`, opened beneath the folder whose volume path is `folder` as `name`, is that
// entry itself. Wine follows a Linux symbolic link even where told to open a reparse point as
// itself, and the handle then has its target's name.
bool IsNamed(HANDLE handle, const std::wstring& folder, std::wstring_view name) {
  // Where the system cannot name the folder, its handles' attributes tell alone.
  if (folder.empty()) return true;
  const std::wstring own = VolumePath(handle);
  return !own.empty() && SameName(own, JoinName(folder, name));
}

// Opens `name` beneath the folder `dir` (an empty name opens `dir` again) with NtCreateFile: the
// name is taken as it is spelled, with no device names and no trailing dots dropped, and a
// reparse point there is opened as itself. `created` tells whether a new file was made.
IoStatus OpenRelative(HANDLE dir, std::wstring_view name, ACCESS_MASK access, ULONG share,
                      ULONG disposition, ULONG options, Handle& handle, bool* created = nullptr) {
  if (name.size() * sizeof(wchar_t) > 0xFFFF) return ErrorFromSystem(ERROR_FILENAME_EXCED_RANGE);
  UNICODE_STRING text;
  text.Buffer = const_cast<PWSTR>(name.data());
  text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  OBJECT_ATTRIBUTES object;
  InitializeObjectAttributes(&object, &text, OBJ_CASE_INSENSITIVE, dir, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE opened = nullptr;
  ++opens;
  const NTSTATUS status = NtCreateFile(
      &opened, access | SYNCHRONIZE, &object, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share,
      disposition, options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
  if (status < 0) return TakenAsFileExists(StatusError(status));
  handle = Handle(opened);
  if (created != nullptr) *created = io.Information == FILE_CREATED;
  return IoError::kNone;
}

// A folder held open. Its volume path, for the names opened beneath it, is asked of the system
// the first time it is needed: naming a handle costs Wine a look at every folder on its path, and
// a walk down a chain of folders needs the names of none of them.
struct Opened {
  Opened(Handle own, std::shared_ptr<const Opened> above)
      : handle(std::move(own)), parent(std::move(above)) {}
  // Empty where the system cannot name the folder.
  const std::wstring& Name() const {
    std::call_once(named_, [this] { name_ = VolumePath(handle.get()); });
    return name_;
  }

  Handle handle;
  // Kept while this one is, so that a held folder's key (its parent's address) stays its own.
  std::shared_ptr<const Opened> parent;

 private:
  mutable std::once_flag named_;
  mutable std::wstring name_;
};

// What a check needs of an open file or folder. Asked by the calls of each fact rather than
// GetFileInformationByHandle, which also asks for the name: Wine fails that (error 6) for a file
// whose folder was moved by Linux meanwhile.
struct Facts {
  FILE_BASIC_INFO basic{};  // attributes, times
  uint64_t size = 0;
};

IoStatus FactsOf(HANDLE handle, Facts& facts, bool with_size) {
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &facts.basic, sizeof facts.basic)) {
    return LastError();
  }
  if (!with_size) return IoError::kNone;
  FILE_STANDARD_INFO standard;
  if (!GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)) {
    return LastError();
  }
  facts.size = static_cast<uint64_t>(standard.EndOfFile.QuadPart);
  return IoError::kNone;
}

// The file system's id of an open file or folder, 0 where it has none to give.
uint64_t FileId(HANDLE handle) {
  FILE_INTERNAL_INFORMATION internal{};
  IO_STATUS_BLOCK io{};
  if (NtQueryInformationFile(handle, &io, &internal, sizeof internal, FileInternalInformation) <
      0) {
    return 0;
  }
  return static_cast<uint64_t>(internal.IndexNumber.QuadPart);
}

// Checks that the folder `dir` lists `name` as the handle opened by that name, of id `own_id`: no
// reparse point, and the same file id where both are known, which `by_id` then tells. Wine lists
// a Linux link to a folder with the reparse-point bit that a handle opened through it lacks; a
// folder swapped for a link and back while it was being opened lists under another id than the
// handle's.
IoStatus CheckListed(HANDLE dir, std::wstring_view name, uint64_t own_id, bool& by_id) {
  by_id = false;
  Handle listing;
  if (IoStatus code = OpenRelative(dir, L"", FILE_LIST_DIRECTORY, kShareAll, FILE_OPEN,
                                   FILE_DIRECTORY_FILE, listing);
      code != IoError::kNone) {
    return code;
  }
  std::vector<LONGLONG> buffer(
      (sizeof(FILE_ID_BOTH_DIR_INFORMATION) + (name.size() + 1) * sizeof(wchar_t)) /
          sizeof(LONGLONG) +
      1);
  UNICODE_STRING mask;
  mask.Buffer = const_cast<PWSTR>(name.data());
  mask.Length = mask.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  IO_STATUS_BLOCK io{};
  const NTSTATUS status =
      NtQueryDirectoryFile(listing.get(), nullptr, nullptr, nullptr, &io, buffer.data(),
                           static_cast<ULONG>(buffer.size() * sizeof(LONGLONG)),
                           FileIdBothDirectoryInformation, TRUE, &mask, TRUE);
  // A file system that lists no ids: the handle's own attributes stand alone.
  if (status == kInvalidInfoClass || status == kInvalidParameter || status == kNotSupported) {
    return IoError::kNone;
  }
  // Gone since it was opened, or a link that Wine leaves out of listings.
  if (status == kNoSuchFile || status == kNoMoreFiles) return kLinked;
  if (status < 0) return StatusError(status);
  const auto& entry = *reinterpret_cast<const FILE_ID_BOTH_DIR_INFORMATION*>(buffer.data());
  const std::wstring_view listed(entry.FileName, entry.FileNameLength / sizeof(wchar_t));
  if (!SameName(listed, name) || (entry.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return kLinked;
  }
  // 0 where the file system has no ids, all ones where they do not fit 64 bits.
  const uint64_t id = static_cast<uint64_t>(entry.FileId.QuadPart);
  by_id = id != 0 && id != ~uint64_t(0) && own_id != 0;
  if (by_id && id != own_id) return kLinked;
  return IoError::kNone;
}

// Opens the real folder `name` beneath `parent`: a reparse point there is kLinked, anything but a
// folder ERROR_DIRECTORY.
IoStatus OpenFolderAt(const std::shared_ptr<const Opened>& parent, std::wstring_view name,
                      std::shared_ptr<const Opened>& folder) {
  Handle handle;
  if (IoStatus code =
          OpenRelative(parent->handle.get(), name, kFolderAccess, kShareFolder, FILE_OPEN,
                       FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT, handle);
      code != IoError::kNone) {
    return code;
  }
  Facts facts;
  if (IoStatus code = FactsOf(handle.get(), facts, false); code != IoError::kNone) return code;
  if (facts.basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return kLinked;
  if (!(facts.basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return ErrorFromSystem(ERROR_DIRECTORY);
  }
  bool by_id = false;
  if (IoStatus code = CheckListed(parent->handle.get(), name, FileId(handle.get()), by_id);
      code != IoError::kNone) {
    return code;
  }
  // Where the ids told nothing, the handle's own name must be the one opened.
  if (!by_id && !IsNamed(handle.get(), parent->Name(), name)) return kLinked;
  folder = std::make_shared<const Opened>(std::move(handle), parent);
  return IoError::kNone;
}

// Refuses what is not a regular file: a folder, a device or a pipe (kAccessDenied), and unless
// `follow`, a link or junction (kLinked). Fills `facts`.
IoStatus RefuseAllButRegular(HANDLE handle, bool follow, Facts& facts) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return IoError::kAccessDenied;
  if (IoStatus code = FactsOf(handle, facts, true); code != IoError::kNone) return code;
  const DWORD attributes = facts.basic.FileAttributes;
  if (!follow && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return kLinked;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return IoError::kAccessDenied;
  return IoError::kNone;
}

// Opens the regular file `name` of the folder `dir`, never through a link: what the handle shows
// is checked before anything is read or written. A file just made is the new, empty one. `info`
// is filled for an existing file.
IoStatus OpenFileAt(const Opened& dir, std::wstring_view name, ACCESS_MASK access,
                    ULONG disposition, ULONG options, Handle& handle, Facts* facts = nullptr) {
  bool created = false;
  if (IoStatus code = OpenRelative(dir.handle.get(), name, access, kShareAll, disposition,
                                   options | FILE_NON_DIRECTORY_FILE, handle, &created);
      code != IoError::kNone) {
    return code;
  }
  if (created) return IoError::kNone;
  Facts own;
  if (IoStatus code = RefuseAllButRegular(handle.get(), false, own); code != IoError::kNone) {
    return code;
  }
  if (!IsNamed(handle.get(), dir.Name(), name)) return kLinked;
  if (facts != nullptr) *facts = own;
  return IoError::kNone;
}

IoStatus WriteAll(HANDLE handle, const char* data, size_t size, bool at_end) {
  while (size > 0) {
    // An offset of all ones writes at the end of the file, as FILE_APPEND_DATA access does,
    // while reads go on from where they were.
    OVERLAPPED end{};
    end.Offset = end.OffsetHigh = 0xFFFFFFFF;
    DWORD n = 0;
    if (!WriteFile(handle, data, static_cast<DWORD>(std::min(size, kChunk)), &n,
                   at_end ? &end : nullptr)) {
      return LastError();
    }
    data += n;
    size -= n;
  }
  return IoError::kNone;
}

class Win32File : public File {
 public:
  Win32File(Handle handle, bool at_end) : handle_(std::move(handle)), at_end_(at_end) {}

  IoStatus Read(char* buffer, size_t capacity, size_t& got) override {
    got = 0;
    if (!handle_.valid()) return IoError::kFileNotOpen;
    DWORD n = 0;
    // A read may bring less than asked (network redirectors, filter drivers): only one that
    // brings nothing ends the file, which the callers' loops see.
    if (!ReadFile(handle_.get(), buffer, static_cast<DWORD>(std::min(capacity, kChunk)), &n,
                  nullptr)) {
      return LastError();
    }
    got = n;
    return IoError::kNone;
  }

  IoStatus Write(const char* data, size_t size) override {
    if (!handle_.valid()) return IoError::kFileNotOpen;
    return WriteAll(handle_.get(), data, size, at_end_);
  }

  IoStatus Size(uint64_t& size) override {
    size = 0;
    if (!handle_.valid()) return IoError::kFileNotOpen;
    LARGE_INTEGER end;
    if (!GetFileSizeEx(handle_.get(), &end)) return LastError();
    size = static_cast<uint64_t>(end.QuadPart);
    return IoError::kNone;
  }

  IoStatus Truncate(uint64_t size) override {
    if (!handle_.valid()) return IoError::kFileNotOpen;
    LARGE_INTEGER cut;
    cut.QuadPart = static_cast<LONGLONG>(size);
    // SetEndOfFile cuts at the file pointer, which then stays at the new end for appending.
    if (!SetFilePointerEx(handle_.get(), cut, nullptr, FILE_BEGIN) ||
        !SetEndOfFile(handle_.get())) {
      return LastError();
    }
    return IoError::kNone;
  }

  IoStatus Sync() override {
    if (!handle_.valid()) return IoError::kFileNotOpen;
    return FlushFileBuffers(handle_.get()) ? IoError::kNone : LastError();
  }

  IoStatus Close() override {
    if (!handle_.valid()) return IoError::kFileNotOpen;
    return CloseHandle(handle_.release()) ? IoError::kNone : LastError();
  }

 private:
  Handle handle_;
  bool at_end_;
};

// The access and disposition of an open mode. Shared for deleting too: the engine may rename
// or delete a name while it is open.
void ModeOf(OpenMode mode, ACCESS_MASK& access, ULONG& disposition) {
  access = GENERIC_READ;
  disposition = FILE_OPEN;
  switch (mode) {
    case OpenMode::kRead:
      break;
    case OpenMode::kCreate:
      access = GENERIC_WRITE;
      disposition = FILE_CREATE;
      break;
    case OpenMode::kUpdate:
      access = GENERIC_READ | GENERIC_WRITE;
      break;
  }
}

bool AtEnd(OpenMode mode) { return mode == OpenMode::kUpdate; }

// Deletes the regular file `name` of `dir` through a handle to the name itself; a folder is
// refused at the open, as DeleteFileW refuses it.
IoStatus DeleteAt(const Opened& dir, std::wstring_view name) {
  Handle entry;
  if (IoStatus code = OpenFileAt(dir, name, DELETE, FILE_OPEN, 0, entry); code != IoError::kNone) {
    return Refused(code, IoError::kAccessDenied);
  }
  FILE_DISPOSITION_INFO dispose = {TRUE};
  if (!SetFileInformationByHandle(entry.get(), FileDispositionInfo, &dispose, sizeof dispose)) {
    return LastError();
  }
  return IoError::kNone;
}

// The attribute bits a copy takes from its source, as CopyFileW gives them.
constexpr DWORD kCopiedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                    FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Copies the open regular file `in` into the new file `name` of `dir`, never over a taken name:
// read until a read brings nothing, then given the source's attributes and time of writing. A
// copy that fails is deleted.
IoStatus CopyInto(HANDLE in, const Facts& facts, const Opened& dir, std::wstring_view name,
                  bool& at_source) {
  Handle out;
  if (IoStatus code =
          OpenRelative(dir.handle.get(), name, GENERIC_WRITE | DELETE, kShareAll, FILE_CREATE,
                       FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY, out);
      code != IoError::kNone) {
    return code;
  }
  constexpr DWORD kPiece = DWORD(1) << 20;
  const auto buffer = std::make_unique_for_overwrite<char[]>(kPiece);
  IoStatus code = IoError::kNone;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in, buffer.get(), kPiece, &got, nullptr)) {
      code = LastError();
      at_source = true;
      break;
    }
    if (got == 0) break;
    code = WriteAll(out.get(), buffer.get(), got, false);
    if (code != IoError::kNone) break;
  }
  if (code == IoError::kNone) {
    // Set last: a read-only copy could not be deleted after a failure. Times of 0 stay.
    FILE_BASIC_INFO basic{};
    basic.LastWriteTime = facts.basic.LastWriteTime;
    basic.FileAttributes = facts.basic.FileAttributes & kCopiedAttributes;
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(out.get(), FileBasicInfo, &basic, sizeof basic)) {
      code = LastError();
    }
  }
  if (code != IoError::kNone) {
    FILE_DISPOSITION_INFO dispose = {TRUE};
    SetFileInformationByHandle(out.get(), FileDispositionInfo, &dispose, sizeof dispose);
  }
  return code;
}

// The entries of the open folder `dir` that match and are allowed, read through a handle of
// their own to the same folder: a listing by path could be of another folder by now.
IoStatus ListOpened(HANDLE dir, const std::string& pattern, uint32_t allowed,
                    std::vector<DirEntry>& entries) {
  entries.clear();
  Handle listing;
  if (IoStatus code = OpenRelative(dir, L"", FILE_LIST_DIRECTORY, kShareAll, FILE_OPEN,
                                   FILE_DIRECTORY_FILE, listing);
      code != IoError::kNone) {
    return code;
  }
  const uint32_t excluded = attr::ListedOut(allowed);
  std::vector<LONGLONG> buffer((size_t(1) << 16) / sizeof(LONGLONG));
  for (BOOLEAN restart = TRUE;; restart = FALSE) {
    IO_STATUS_BLOCK io{};
    const NTSTATUS status =
        NtQueryDirectoryFile(listing.get(), nullptr, nullptr, nullptr, &io, buffer.data(),
                             static_cast<ULONG>(buffer.size() * sizeof(LONGLONG)),
                             FileFullDirectoryInformation, FALSE, nullptr, restart);
    // An empty root folder has not even "." and "..".
    if (status == kNoMoreFiles || status == kNoSuchFile || io.Information == 0) break;
    if (status < 0) return StatusError(status);
    const char* at = reinterpret_cast<const char*>(buffer.data());
    for (;;) {
      const auto& entry = *reinterpret_cast<const FILE_FULL_DIR_INFORMATION*>(at);
      const std::wstring_view wide(entry.FileName, entry.FileNameLength / sizeof(wchar_t));
      // Every name is listed and the pattern matched here: the system's own match also takes
      // the generated 8.3 names, so that "*.vkp" would find "x.vkpx" by "X~1.VKP".
      if (wide != L"." && wide != L".." && !(entry.FileAttributes & excluded)) {
        std::string name = Narrow(wide);
        if (MatchesPattern(pattern, name)) {
          entries.push_back({std::move(name), entry.FileAttributes,
                             static_cast<uint64_t>(entry.EndOfFile.QuadPart)});
        }
      }
      if (entry.NextEntryOffset == 0) break;
      at += entry.NextEntryOffset;
    }
  }
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return ListingBefore(a.name, b.name); });
  return IoError::kNone;
}

// Folders opened beneath a folder the engine opened, by the folder they are in and their name:
// shared by the folders opened beneath it, so that each folder of a tree is opened once, by the
// walk, and a patch deep down is read through the folders it opened.
struct HeldFolders {
  std::mutex mutex;
  std::map<std::pair<const Opened*, std::wstring>, std::shared_ptr<const Opened>> folders;
};

class Win32Folder : public Folder {
 public:
  // `spelled` is the folder's full path as it was reached, for RealPath where the system cannot
  // name the handle; `held` the folders held of the tree it is in.
  Win32Folder(std::shared_ptr<const Opened> self, std::wstring spelled,
              std::shared_ptr<HeldFolders> held = std::make_shared<HeldFolders>())
      : self_(std::move(self)), spelled_(std::move(spelled)), held_(std::move(held)) {}

  IoStatus List(const std::string& pattern, uint32_t allowed, ListDetail,
                std::vector<DirEntry>& entries) override {
    return ListOpened(self_->handle.get(), pattern, allowed, entries);
  }

  IoStatus OpenFolder(const std::string& relative, std::unique_ptr<Folder>& folder) override {
    folder.reset();
    std::wstring wide;
    if (!Widen(relative, wide)) return ErrorFromSystem(ERROR_NO_UNICODE_TRANSLATION);
    if (!IsBeneath(wide)) return IoError::kPathNotFound;
    std::shared_ptr<const Opened> opened;
    // A link or anything but a folder there is no folder to enter, as a name that is gone.
    if (IoStatus code = Reach(wide, opened); code != IoError::kNone) {
      return Refused(code, IoError::kPathNotFound);
    }
    folder = std::make_unique<Win32Folder>(std::move(opened), JoinName(spelled_, wide), held_);
    return IoError::kNone;
  }

  IoStatus CopyIn(Folder& source, const std::string& relative, const std::string& name,
                  bool& at_source) override {
    at_source = false;
    std::wstring target;
    if (!Widen(name, target)) return ErrorFromSystem(ERROR_NO_UNICODE_TRANSLATION);
    if (!IsEntryName(target)) return IoError::kPathNotFound;
    auto* from = dynamic_cast<Win32Folder*>(&source);
    if (from == nullptr) return IoError::kAccessDenied;
    Handle in;
    Facts facts;
    if (IoStatus code =
            from->OpenFile(relative, GENERIC_READ, FILE_OPEN, FILE_SEQUENTIAL_ONLY, in, &facts);
        code != IoError::kNone) {
      at_source = true;
      return code;
    }
    return CopyInto(in.get(), facts, *self_, target, at_source);
  }

  IoStatus ClearReadOnly(const std::string& name) override {
    std::wstring wide;
    if (IoStatus code = EntryName(name, wide); code != IoError::kNone) return code;
    Handle entry;
    if (IoStatus code = OpenFileAt(*self_, wide, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                   FILE_OPEN, 0, entry);
        code != IoError::kNone) {
      return Refused(code, IoError::kAccessDenied);
    }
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

  IoStatus DeleteFile(const std::string& name) override {
    std::wstring wide;
    if (IoStatus code = EntryName(name, wide); code != IoError::kNone) return code;
    return DeleteAt(*self_, wide);
  }

  IoStatus Open(const std::string& relative, OpenMode mode, std::unique_ptr<File>& file) override {
    file.reset();
    ACCESS_MASK access = 0;
    ULONG disposition = 0;
    ModeOf(mode, access, disposition);
    Handle handle;
    if (IoStatus code = OpenFile(relative, access, disposition, 0, handle);
        code != IoError::kNone) {
      return code;
    }
    file = std::make_unique<Win32File>(std::move(handle), AtEnd(mode));
    return IoError::kNone;
  }

  IoStatus ReadFile(const std::string& relative, uint64_t limit, std::string& bytes,
                    bool& fits) override {
    bytes.clear();
    fits = true;
    Handle handle;
    Facts facts;
    if (IoStatus code =
            OpenFile(relative, GENERIC_READ, FILE_OPEN, FILE_SEQUENTIAL_ONLY, handle, &facts);
        code != IoError::kNone) {
      return code;
    }
    Win32File file(std::move(handle), false);
    if (IoStatus code = ReadWhole(file, facts.size, limit, bytes, fits); code != IoError::kNone) {
      return code;
    }
    return file.Close();
  }

  IoStatus RealPath(std::string& path) override {
    path = FinalPathOr(self_->handle.get(), spelled_);
    return IoError::kNone;
  }

 private:
  static IoStatus EntryName(const std::string& name, std::wstring& wide) {
    if (!Widen(name, wide)) return ErrorFromSystem(ERROR_NO_UNICODE_TRANSLATION);
    return IsEntryName(wide) ? IoError::kNone : IoError::kPathNotFound;
  }

  // Opens the regular file at `relative` beneath this folder; a link anywhere on the way or at
  // the end is refused with kAccessDenied.
  IoStatus OpenFile(const std::string& relative, ACCESS_MASK access, ULONG disposition,
                    ULONG options, Handle& handle, Facts* facts = nullptr) {
    std::wstring wide;
    if (!Widen(relative, wide)) return ErrorFromSystem(ERROR_NO_UNICODE_TRANSLATION);
    if (!IsBeneath(wide)) return IoError::kFileNotFound;
    const size_t cut = wide.rfind(L'\\');
    std::shared_ptr<const Opened> dir = self_;
    if (cut != std::wstring::npos) {
      if (IoStatus code = Reach(std::wstring_view(wide).substr(0, cut), dir);
          code != IoError::kNone) {
        return Refused(code, IoError::kAccessDenied);
      }
    }
    const std::wstring_view name = cut == std::wstring::npos
                                       ? std::wstring_view(wide)
                                       : std::wstring_view(wide).substr(cut + 1);
    return Refused(OpenFileAt(*dir, name, access, disposition, options, handle, facts),
                   IoError::kAccessDenied);
  }

  // The real folder at `relative` (checked names) beneath this one: each name on the way is
  // opened beneath the one before, or taken from the folders held. Patches are read in name
  // order across folders, on two threads: each folder is opened once, not once per patch.
  IoStatus Reach(std::wstring_view relative, std::shared_ptr<const Opened>& folder) {
    std::shared_ptr<const Opened> at = self_;
    for (size_t begin = 0; begin <= relative.size();) {
      const size_t end = std::min(relative.find(L'\\', begin), relative.size());
      std::pair<const Opened*, std::wstring> key(at.get(), relative.substr(begin, end - begin));
      std::shared_ptr<const Opened> next;
      {
        const std::lock_guard<std::mutex> hold(held_->mutex);
        if (auto found = held_->folders.find(key); found != held_->folders.end()) {
          next = found->second;
        }
      }
      if (!next) {
        IoStatus code = OpenFolderAt(at, key.second, next);
        if (code == ErrorFromSystem(ERROR_DIRECTORY)) code = IoError::kPathNotFound;
        if (code != IoError::kNone) return code;
        const std::lock_guard<std::mutex> hold(held_->mutex);
        if (held_->folders.size() >= kHeldFolders) held_->folders.clear();
        next = held_->folders.emplace(std::move(key), next).first->second;
      }
      at = std::move(next);
      begin = end + 1;
    }
    folder = std::move(at);
    return IoError::kNone;
  }

  std::shared_ptr<const Opened> self_;
  std::wstring spelled_;
  std::shared_ptr<HeldFolders> held_;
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

// Opens the folder at the full path `full` as the system resolves it, links on the way and at
// its end followed; a folder or ERROR_DIRECTORY.
IoStatus OpenFolderByPath(const std::wstring& full, DWORD share,
                          std::shared_ptr<const Opened>& folder) {
  ++opens;
  Handle handle(CreateFileW(ForSystem(full).c_str(), kFolderAccess, share, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.valid()) return LastError();
  Facts facts;
  if (IoStatus code = FactsOf(handle.get(), facts, false); code != IoError::kNone) return code;
  if (!(facts.basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return ErrorFromSystem(ERROR_DIRECTORY);
  }
  folder = std::make_shared<const Opened>(std::move(handle), nullptr);
  return IoError::kNone;
}

// Opens the folder that holds `path` as the system resolves it, for its last name, `name`, to be
// opened beneath it and checked there. `full` is the whole path, normalised.
IoStatus OpenParent(const std::string& path, std::shared_ptr<const Opened>& parent,
                    std::wstring& full, std::wstring& name) {
  if (IoStatus code = Win32Disk::FullPath(path, full); code != IoError::kNone) return code;
  TrimSeparators(full);
  const size_t root = RootLength(full);
  const size_t cut = full.rfind(L'\\');
  if (cut == std::wstring::npos || cut + 1 < root) return IoError::kPathNotFound;
  name = full.substr(cut + 1);
  if (!IsEntryName(name)) return IoError::kPathNotFound;
  IoStatus code = OpenFolderByPath(full.substr(0, std::max(cut, root)), kShareAll, parent);
  return code == ErrorFromSystem(ERROR_DIRECTORY) ? IoError::kPathNotFound : code;
}

}  // namespace

IoError ErrorFromSystem(uint32_t code) {
  switch (code) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return IoError::kDiskFull;
    default:
      return static_cast<IoError>(code);
  }
}

IoStatus Win32Disk::FullPath(const std::string& path, std::wstring& full) {
  std::wstring wide;
  if (!Widen(path, wide)) return ErrorFromSystem(ERROR_NO_UNICODE_TRANSLATION);
  if (wide.empty()) return IoError::kPathNotFound;
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  // A device path is the system's own spelling.
  if (wide.starts_with(L"\\\\.\\")) {
    full = std::move(wide);
    return IoError::kNone;
  }
  // The steps are walked here, not by GetFullPathNameW, which makes "C:\x\aux.vkp" the device
  // "\\.\aux" and drops trailing dots and spaces: a "\\?\" path then reaches the names as they
  // are spelled.
  if (const size_t root = RootLength(wide); root > 0) {
    full = Resolve(std::wstring_view(wide).substr(0, root), std::wstring_view(wide).substr(root));
    return IoError::kNone;
  }
  // Relative, rooted on the current drive ("\a") or taken from a drive's own current folder
  // ("C:a"): the system knows the folder it starts from.
  const bool on_drive = wide.size() >= 2 && wide[1] == L':';
  const std::wstring start = on_drive ? wide.substr(0, 2) : std::wstring(L".");
  std::wstring base(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        GetFullPathNameW(start.c_str(), static_cast<DWORD>(base.size()), base.data(), nullptr);
    if (n == 0) return LastError();
    const bool fits = n < base.size();
    base.resize(n);
    if (fits) break;
  }
  full = Resolve(base, std::wstring_view(wide).substr(on_drive ? 2 : 0));
  return IoError::kNone;
}

IoStatus Win32Disk::SystemPath(const std::string& path, std::wstring& wide) {
  if (IoStatus code = FullPath(path, wide); code != IoError::kNone) return code;
  wide = ForSystem(std::move(wide));
  return IoError::kNone;
}

// Sharing is not asked of Windows: a folder takes the access list of the one it is made in,
// which for the program folder is its user's.
IoStatus Win32Disk::MakeDirs(const std::string& path, Sharing) {
  std::wstring full;
  if (IoStatus code = FullPath(path, full); code != IoError::kNone) return code;
  // Each missing ancestor in turn, like mkdir -p; one that exists answers 183. A failure counts
  // only when the folder is missing at the end (an existing drive root may answer 5).
  IoStatus failure = IoError::kNone;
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
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? IoError::kNone : IoError::kFileExists;
}

IoStatus Win32Disk::CurrentDir(std::string& path) {
  std::wstring entered(GetCurrentDirectoryW(0, nullptr), L'\0');
  entered.resize(GetCurrentDirectoryW(static_cast<DWORD>(entered.size()), entered.data()));
  if (entered.empty()) return LastError();
  TrimSeparators(entered);
  // The final path of the folder itself, not the system's copy of the name it was entered by:
  // so it is spelled as Folder::RealPath spells it (case as stored, links resolved).
  ++opens;
  Handle handle(CreateFileW(ForSystem(entered).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.valid()) return LastError();
  path = FinalPathOr(handle.get(), entered);
  return IoError::kNone;
}

// A directory listing gives every attribute and the size with the name, whatever was asked.
IoStatus Win32Disk::List(const std::string& folder, const std::string& pattern, uint32_t allowed,
                         ListDetail, std::vector<DirEntry>& entries) {
  entries.clear();
  std::wstring full;
  if (IoStatus code = FullPath(folder.empty() ? "." : folder, full); code != IoError::kNone) {
    return code;
  }
  std::shared_ptr<const Opened> opened;
  IoStatus code = OpenFolderByPath(full, kShareAll, opened);
  if (code == ErrorFromSystem(ERROR_DIRECTORY)) return IoError::kPathNotFound;
  if (code != IoError::kNone) return code;
  return ListOpened(opened->handle.get(), pattern, allowed, entries);
}

IoStatus Win32Disk::DeleteFile(const std::string& path) {
  std::shared_ptr<const Opened> parent;
  std::wstring full, name;
  if (IoStatus code = OpenParent(path, parent, full, name); code != IoError::kNone) return code;
  return DeleteAt(*parent, name);
}

IoStatus Win32Disk::Rename(const std::string& from, const std::string& to) {
  std::shared_ptr<const Opened> source_folder, target_folder;
  std::wstring source_full, source_name, target_full, target_name;
  if (IoStatus code = OpenParent(from, source_folder, source_full, source_name);
      code != IoError::kNone) {
    return code;
  }
  if (IoStatus code = OpenParent(to, target_folder, target_full, target_name);
      code != IoError::kNone) {
    return code;
  }
  // Both names must be real files, not links: through a Linux link Wine would move the target.
  // Write-through, the rename is on disk when the call returns, which is what SyncFolder relies
  // on.
  Handle source;
  if (IoStatus code = OpenFileAt(*source_folder, source_name, DELETE | FILE_READ_ATTRIBUTES,
                                 FILE_OPEN, FILE_WRITE_THROUGH, source);
      code != IoError::kNone) {
    return Refused(code, IoError::kAccessDenied);
  }
  {
    Handle target;
    const IoStatus code =
        OpenFileAt(*target_folder, target_name, FILE_READ_ATTRIBUTES, FILE_OPEN, 0, target);
    if (code != IoError::kNone && code != IoError::kFileNotFound) {
      return Refused(code, IoError::kAccessDenied);
    }
  }
  // The name is given relative to the target's folder, so that the file moves into the folder
  // checked, whatever its path names by now. Through the native call: SetFileInformationByHandle
  // of Wine takes the name for a path from the current directory.
  std::vector<LONGLONG> buffer(
      (sizeof(FILE_RENAME_INFORMATION) + target_name.size() * sizeof(wchar_t)) / sizeof(LONGLONG) +
      1);
  auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = target_folder->handle.get();
  rename->FileNameLength = static_cast<ULONG>(target_name.size() * sizeof(wchar_t));
  std::copy(target_name.begin(), target_name.end(), rename->FileName);
  IO_STATUS_BLOCK io{};
  const NTSTATUS status = NtSetInformationFile(source.get(), &io, buffer.data(),
                                               static_cast<ULONG>(buffer.size() * sizeof(LONGLONG)),
                                               FileRenameInformation);
  return status < 0 ? StatusError(status) : IoError::kNone;
}

IoStatus Win32Disk::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) {
  file.reset();
  // Reading follows what the system follows, as PosixDisk's does; a cloud placeholder or a
  // deduplicated file reads as itself.
  if (mode == OpenMode::kRead) {
    std::wstring wide;
    if (IoStatus code = SystemPath(path, wide); code != IoError::kNone) return code;
    ++opens;
    Handle handle(CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) return LastError();
    Facts facts;
    if (IoStatus code = RefuseAllButRegular(handle.get(), true, facts); code != IoError::kNone) {
      return code;
    }
    file = std::make_unique<Win32File>(std::move(handle), false);
    return IoError::kNone;
  }
  // Writing never goes through a link.
  std::shared_ptr<const Opened> parent;
  std::wstring full, name;
  if (IoStatus code = OpenParent(path, parent, full, name); code != IoError::kNone) return code;
  ACCESS_MASK access = 0;
  ULONG disposition = 0;
  ModeOf(mode, access, disposition);
  Handle handle;
  if (IoStatus code = OpenFileAt(*parent, name, access, disposition, 0, handle);
      code != IoError::kNone) {
    return Refused(code, IoError::kAccessDenied);
  }
  file = std::make_unique<Win32File>(std::move(handle), AtEnd(mode));
  return IoError::kNone;
}

IoStatus Win32Disk::OpenFolder(const std::string& path, std::unique_ptr<Folder>& folder) {
  folder.reset();
  std::shared_ptr<const Opened> parent, opened;
  std::wstring full, name;
  if (IoStatus code = OpenParent(path, parent, full, name); code != IoError::kNone) return code;
  const IoStatus code = OpenFolderAt(parent, name, opened);
  if (code == kLinked || code == ErrorFromSystem(ERROR_DIRECTORY)) return IoError::kAccessDenied;
  if (code != IoError::kNone) return code;
  folder = std::make_unique<Win32Folder>(std::move(opened), std::move(full));
  return IoError::kNone;
}

IoStatus Win32Disk::OpenTree(const std::string& path, std::unique_ptr<Folder>& folder) {
  folder.reset();
  std::wstring full;
  if (IoStatus code = FullPath(path, full); code != IoError::kNone) return code;
  TrimSeparators(full);
  std::shared_ptr<const Opened> opened;
  const IoStatus code = OpenFolderByPath(full, kShareFolder, opened);
  if (code == ErrorFromSystem(ERROR_DIRECTORY)) return IoError::kPathNotFound;
  if (code != IoError::kNone) return code;
  folder = std::make_unique<Win32Folder>(std::move(opened), std::move(full));
  return IoError::kNone;
}

IoStatus Win32Disk::LockFile(const std::string& path, bool wait, std::unique_ptr<Lock>& lock) {
  lock.reset();
  std::shared_ptr<const Opened> parent;
  std::wstring full, name;
  if (IoStatus code = OpenParent(path, parent, full, name); code != IoError::kNone) return code;
  // Created where missing, else opened as it is: opening "if missing" would create the target
  // of a link to nothing, under Wine. Read access is enough to lock, and works on a read-only
  // lock file too.
  Handle handle;
  IoStatus code = OpenFileAt(*parent, name, GENERIC_READ, FILE_CREATE, 0, handle);
  if (code == IoError::kFileExists) {
    code = OpenFileAt(*parent, name, GENERIC_READ, FILE_OPEN, 0, handle);
    // Taken, yet nothing to open: a link to nothing.
    if (code == IoError::kFileNotFound) code = IoError::kAccessDenied;
  }
  if (code != IoError::kNone) return Refused(code, IoError::kAccessDenied);
  // Locks belong to the handle: a second handle conflicts even in this process.
  OVERLAPPED first_byte{};
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (!LockFileEx(handle.get(), flags, 0, 1, 0, &first_byte)) return LastError();
  lock = std::make_unique<Win32Lock>(std::move(handle));
  return IoError::kNone;
}

IoStatus Win32Disk::SyncFolder(const std::string& path) {
  // Nothing to flush: Rename's write-through returns only once the rename is on disk, and
  // FlushFileBuffers on a folder wants GENERIC_WRITE, which some systems refuse for folders.
  // The folder is still checked, so that a missing one is reported as on POSIX.
  std::wstring wide;
  if (IoStatus code = SystemPath(path, wide); code != IoError::kNone) return code;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? IoError::kNone
                                                 : ErrorFromSystem(ERROR_DIRECTORY);
}

uint64_t Win32Disk::Opens() { return opens; }

}  // namespace sheaf
