/*
 * Puts a fault-injecting layer in front of another Disk: each call, and each call on a file or
 * folder it opened, first goes through Fault, which counts and logs it, runs any test actions that
 * are due, and returns an injected failure or IoError::kNone. Only when that is kNone does the
 * call reach the inner disk, with its path passed through ToInner. FaultyFile and FaultyFolder
 * keep a reference to the disk, so their operations share its counter, log, rules and actions, all
 * guarded by one mutex. FailNth and BeforeNth count from the operations already made, so they must
 * be set just before the calls they aim at.
 */
#include "faulty_disk.h"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <utility>

#include "disk/read_whole.h"

#ifdef _WIN32
#include "base/windows_api.h"
#include "disk/win32/win32_disk.h"
#else
#include <sys/stat.h>
#endif

namespace sheaf::test_support {

namespace {

// The name each log line starts with; "?" only for a value outside the enum.
const char* OpName(Op op) {
  switch (op) {
    case Op::kMakeDirs:
      return "MakeDirs";
    case Op::kOpenTree:
      return "OpenTree";
    case Op::kCurrentDir:
      return "CurrentDir";
    case Op::kList:
      return "List";
    case Op::kCopyFile:
      return "CopyFile";
    case Op::kClearReadOnly:
      return "ClearReadOnly";
    case Op::kDeleteFile:
      return "DeleteFile";
    case Op::kRename:
      return "Rename";
    case Op::kTruncate:
      return "Truncate";
    case Op::kOpenRead:
      return "OpenRead";
    case Op::kOpenCreate:
      return "OpenCreate";
    case Op::kOpenUpdate:
      return "OpenUpdate";
    case Op::kRead:
      return "Read";
    case Op::kWrite:
      return "Write";
    case Op::kSync:
      return "Sync";
    case Op::kClose:
      return "Close";
    case Op::kOpenFolder:
      return "OpenFolder";
    case Op::kRealPath:
      return "RealPath";
    case Op::kLockFile:
      return "LockFile";
    case Op::kSyncFolder:
      return "SyncFolder";
    case Op::kReadFile:
      return "ReadFile";
    case Op::kSize:
      return "Size";
  }
  return "?";
}

// Asked of the inner listing, so that an entry's rewritten word decides whether it is listed.
constexpr uint32_t kEveryEntry =
    attr::kHidden | attr::kSystem | attr::kVolumeLabel | attr::kDirectory;

// True only for an existing regular file: on POSIX one whose owner write bit is clear, on Windows
// a non-directory with the read-only attribute. A path that cannot be converted or examined counts
// as not protected.
bool WriteProtected(const std::string& path) {
#ifdef _WIN32
  std::wstring wide;
  if (Win32Disk::SystemPath(path, wide) != IoError::kNone) return false;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         (attributes & FILE_ATTRIBUTE_READONLY);
#else
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
#endif
}

// The size of the file at `path`, 0 when it cannot be told.
uint64_t SizeOf(const std::string& path) {
#ifdef _WIN32
  std::wstring wide;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (Win32Disk::SystemPath(path, wide) != IoError::kNone ||
      !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
    return 0;
  }
  // The size comes in two 32-bit halves: a high part of 1 and a low part of 5 give 4294967301.
  return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
#else
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
#endif
}

// The Op a rule must name to hit an open in this mode; a mode outside the enum is counted as a
// read open.
Op OpenOp(OpenMode mode) {
  switch (mode) {
    case OpenMode::kRead:
      return Op::kOpenRead;
    case OpenMode::kCreate:
      return Op::kOpenCreate;
    case OpenMode::kUpdate:
      return Op::kOpenUpdate;
  }
  return Op::kOpenRead;
}

}  // namespace

// Each method asks the disk for a fault first and returns it without touching the inner file;
// out-values are zeroed before that, so a failed call leaves them at 0.
class FaultyDisk::FaultyFile : public File {
 public:
  FaultyFile(FaultyDisk& disk, std::string path, std::unique_ptr<File> inner)
      : disk_(disk), path_(std::move(path)), inner_(std::move(inner)) {}

  IoStatus Read(char* buffer, size_t capacity, size_t& got) override {
    got = 0;
    if (IoStatus code = disk_.Fault(Op::kRead, path_); code != IoError::kNone) return code;
    // With a read piece of 100 and a capacity of 4096, at most 100 bytes are read, so callers must
    // loop until they have what they need.
    if (disk_.read_piece_ != 0) capacity = std::min(capacity, disk_.read_piece_);
    return inner_->Read(buffer, capacity, got);
  }
  IoStatus Write(const char* data, size_t size) override {
    if (IoStatus code = disk_.Fault(Op::kWrite, path_); code != IoError::kNone) return code;
    return inner_->Write(data, size);
  }
  IoStatus Size(uint64_t& size) override {
    size = 0;
    if (IoStatus code = disk_.Fault(Op::kSize, path_); code != IoError::kNone) return code;
    return inner_->Size(size);
  }
  IoStatus Truncate(uint64_t size) override {
    if (IoStatus code = disk_.Fault(Op::kTruncate, path_); code != IoError::kNone) return code;
    // Checked after the fault, so an injected code comes first; a read-only file is then refused
    // as Windows would refuse it.
    if (WriteProtected(path_)) return IoError::kAccessDenied;
    return inner_->Truncate(size);
  }
  IoStatus Sync() override {
    if (IoStatus code = disk_.Fault(Op::kSync, path_); code != IoError::kNone) return code;
    return inner_->Sync();
  }
  IoStatus Close() override {
    // The handle is released even when the close is made to fail, as a real close does.
    const IoStatus code = disk_.Fault(Op::kClose, path_);
    const IoStatus real = inner_->Close();
    // An injected code is returned in place of whatever the real close gave.
    return code != IoError::kNone ? code : real;
  }

 private:
  FaultyDisk& disk_;
  std::string path_;
  std::unique_ptr<File> inner_;
};

// Its own path is the one it was opened by, so rules and log lines name its entries by the full
// path built by Entry.
class FaultyDisk::FaultyFolder : public Folder {
 public:
  FaultyFolder(FaultyDisk& disk, std::string path, std::unique_ptr<Folder> inner)
      : disk_(disk), path_(std::move(path)), inner_(std::move(inner)) {}

  IoStatus List(const std::string& pattern, uint32_t allowed, ListDetail detail,
                std::vector<DirEntry>& entries) override {
    entries.clear();
    if (IoStatus code = disk_.Fault(Op::kList, path_); code != IoError::kNone) return code;
    // The disk's Rewrite then leaves out entries by the caller's `allowed` mask; the inner
    // listing's code is returned even when entries were rewritten.
    const IoStatus code = inner_->List(pattern, kEveryEntry, detail, entries);
    disk_.Rewrite(allowed, entries);
    return code;
  }
  IoStatus OpenFolder(const std::string& relative, std::unique_ptr<Folder>& folder) override {
    folder.reset();
    const std::string path = Entry(relative);
    if (IoStatus code = disk_.Fault(Op::kOpenFolder, path); code != IoError::kNone) return code;
    std::unique_ptr<Folder> inner;
    if (IoStatus code = inner_->OpenFolder(relative, inner); code != IoError::kNone) return code;
    // The child's path is built from this folder's, so rules can match paths at any depth.
    folder = std::make_unique<FaultyFolder>(disk_, path, std::move(inner));
    return IoError::kNone;
  }
  // A copy fails at its source (the source's path) or at the copy (this folder's entry).
  IoStatus CopyIn(Folder& source, const std::string& relative, const std::string& name,
                  bool& at_source) override {
    // The source must be a folder opened through a FaultyDisk; any other Folder makes the cast
    // throw std::bad_cast.
    auto& from = dynamic_cast<FaultyFolder&>(source);
    at_source = true;
    if (IoStatus code = disk_.Fault(Op::kCopyFile, from.Entry(relative)); code != IoError::kNone)
      return code;
    // The two checks make each copy count as two operations with two log lines, the source first.
    at_source = false;
    if (IoStatus code = disk_.Fault(Op::kCopyFile, Entry(name)); code != IoError::kNone)
      return code;
    // The inner folder is handed on, because the inner disk copies only between folders of its own
    // kind.
    return inner_->CopyIn(*from.inner_, relative, name, at_source);
  }
  IoStatus ClearReadOnly(const std::string& name) override {
    if (IoStatus code = disk_.Fault(Op::kClearReadOnly, Entry(name)); code != IoError::kNone)
      return code;
    return inner_->ClearReadOnly(name);
  }
  IoStatus DeleteFile(const std::string& name) override {
    if (IoStatus code = disk_.Fault(Op::kDeleteFile, Entry(name)); code != IoError::kNone)
      return code;
    return inner_->DeleteFile(name);
  }
  IoStatus Open(const std::string& relative, OpenMode mode, std::unique_ptr<File>& file) override {
    return disk_.OpenWith(
        Entry(relative), mode,
        [&](std::unique_ptr<File>& inner) { return inner_->Open(relative, mode, inner); }, file);
  }
  IoStatus ReadFile(const std::string& relative, uint64_t limit, std::string& bytes,
                    bool& fits) override {
    bytes.clear();
    fits = true;
    const std::string path = Entry(relative);
    if (IoStatus code = disk_.Fault(Op::kReadFile, path); code != IoError::kNone) return code;
    // With no read piece set, the inner folder reads the file whole, with no per-read faults.
    if (disk_.read_piece_ == 0) return inner_->ReadFile(relative, limit, bytes, fits);
    // Read through a file of this disk, whose reads come in pieces, with the size the system
    // gives, as the real disks read.
    std::unique_ptr<File> file;
    if (IoStatus code = Open(relative, OpenMode::kRead, file); code != IoError::kNone) return code;
    // The size is looked up through the inner path, as ReadWhole's hint; 0 when it cannot be told.
    return ReadWhole(*file, SizeOf(disk_.ToInner(path)), limit, bytes, fits);
  }
  IoStatus RealPath(std::string& path) override {
    if (IoStatus code = disk_.Fault(Op::kRealPath, path_); code != IoError::kNone) return code;
    const IoStatus code = inner_->RealPath(path);
    // A path under the real folder is reported under the shown root.
    path = disk_.FromInner(path);
    return code;
  }

 private:
  // For "R:\\" and "a" this gives "R:\\a"; for a path without a closing separator, one is put
  // between the path and the name.
  std::string Entry(const std::string& name) const {
    return path_.ends_with(kSeparator) ? path_ + name : path_ + std::string(kSeparator) + name;
  }

  FaultyDisk& disk_;
  std::string path_;
  std::unique_ptr<Folder> inner_;
};

// Each action stays until it has run once, which Fault marks by clearing `run`.
void FaultyDisk::Before(Op op, std::string path_part, std::function<void()> action) {
  actions_.push_back({op, std::move(path_part), std::move(action)});
}

// Only one such action is pending: a second call replaces the first. With 10 operations made, n =
// 1 sets 11, so the action runs before the next one.
void FaultyDisk::BeforeNth(int n, std::function<void()> action) {
  before_at_ = operations_ + n;
  before_nth_ = std::move(action);
}

void FaultyDisk::SetAttributes(std::string name_part, uint32_t word) {
  attributes_.emplace_back(std::move(name_part), word);
}

// Each matching pair assigns its word in turn, so the last pair whose part is in the name decides.
void FaultyDisk::Rewrite(uint32_t allowed, std::vector<DirEntry>& entries) const {
  for (DirEntry& entry : entries) {
    for (const auto& [name_part, word] : attributes_) {
      if (entry.name.find(name_part) != std::string::npos) entry.attributes = word;
    }
  }
  // As Disk::List leaves entries out.
  const uint32_t excluded = attr::ListedOut(allowed);
  // Entries are dropped only after rewriting, so a rewritten word can hide an entry or keep it.
  std::erase_if(entries, [excluded](const DirEntry& e) { return (e.attributes & excluded) != 0; });
}

void FaultyDisk::ShowAs(std::string shown, std::string real) {
  shown_ = std::move(shown);
  real_ = std::move(real);
}

// An empty shown root means no mapping. With shown "R:\\" and real "C:\\t", "R:\\a\\b" becomes
// "C:\\t\\a\\b".
std::string FaultyDisk::ToInner(const std::string& path) const {
  if (shown_.empty() || !path.starts_with(shown_)) return path;
  return real_ + std::string(kSeparator) + path.substr(shown_.size());
}

// With real "C:\\t", "C:\\t" becomes "R:\\" and "C:\\t\\a" becomes "R:\\a", while "C:\\tx" stays
// as it is, because the rest does not start with a separator.
std::string FaultyDisk::FromInner(const std::string& path) const {
  if (shown_.empty() || !path.starts_with(real_)) return path;
  const std::string rest = path.substr(real_.size());
  if (rest.empty()) return shown_;
  return rest.starts_with(kSeparator) ? shown_ + rest.substr(1) : path;
}

// Only one such failure is pending; a later call replaces it. The initial 0 never fires, because
// the counter is raised before it is compared.
void FaultyDisk::FailNth(int n, IoError code) {
  fail_at_ = operations_ + n;
  fail_code_ = code;
}

// Rules are tried in the order added. A matching rule with skips left uses one up and lets the
// next rule try the same operation.
void FaultyDisk::FailWhen(Op op, std::string path_part, IoError code, int skip) {
  rules_.push_back({op, std::move(path_part), code, skip});
}

void FaultyDisk::FailWithSystemError(Op op, std::string path_part, IoError code, int system_error) {
  rules_.push_back({op, std::move(path_part), IoStatus(code, system_error), 0});
}

// The order is count, log, run the due actions, then decide the failure. So failed operations are
// counted and logged, and actions see the state from before the failure.
IoStatus FaultyDisk::Fault(Op op, const std::string& path) {
  // The build copies on two threads.
  std::unique_lock<std::mutex> hold(mutex_);
  ++operations_;
  log_.push_back(std::string(OpName(op)) + " " + path);
  std::vector<std::function<void()>> due;
  for (Action& action : actions_) {
    if (action.run && action.op == op && path.find(action.path_part) != std::string::npos) {
      // Taking the function out as it is queued makes each action run only once, even when it is
      // reached again while it runs unlocked.
      due.push_back(std::exchange(action.run, nullptr));
    }
  }
  if (operations_ == before_at_ && before_nth_) due.push_back(std::exchange(before_nth_, nullptr));
  // Run unlocked: an action that waits holds up this operation, not the other thread's.
  if (!due.empty()) {
    hold.unlock();
    for (const std::function<void()>& action : due) action();
    hold.lock();
  }
  // The n-th failure wins over every rule, and then no rule's skip is used up.
  if (operations_ == fail_at_) return fail_code_;
  for (Rule& rule : rules_) {
    if (rule.op != op || path.find(rule.path_part) == std::string::npos) continue;
    if (rule.skip > 0) {
      --rule.skip;
      continue;
    }
    // The first rule that matches with no skips left decides the failure.
    return rule.failure;
  }
  return IoError::kNone;
}

IoStatus FaultyDisk::MakeDirs(const std::string& path, Sharing sharing) {
  if (IoStatus code = Fault(Op::kMakeDirs, path); code != IoError::kNone) return code;
  return inner_.MakeDirs(ToInner(path), sharing);
}

IoStatus FaultyDisk::CurrentDir(std::string& path) {
  // There is no path, so only rules and actions whose path part is "" can hit this call.
  if (IoStatus code = Fault(Op::kCurrentDir, ""); code != IoError::kNone) return code;
  const IoStatus code = inner_.CurrentDir(path);
  path = FromInner(path);
  return code;
}

IoStatus FaultyDisk::List(const std::string& folder, const std::string& pattern, uint32_t allowed,
                          ListDetail detail, std::vector<DirEntry>& entries) {
  entries.clear();
  if (IoStatus code = Fault(Op::kList, folder); code != IoError::kNone) return code;
  const IoStatus code = inner_.List(ToInner(folder), pattern, kEveryEntry, detail, entries);
  Rewrite(allowed, entries);
  return code;
}

IoStatus FaultyDisk::DeleteFile(const std::string& path) {
  if (IoStatus code = Fault(Op::kDeleteFile, path); code != IoError::kNone) return code;
  return inner_.DeleteFile(ToInner(path));
}

IoStatus FaultyDisk::Rename(const std::string& from, const std::string& to) {
  // Only the destination path is matched against rules and logged.
  if (IoStatus code = Fault(Op::kRename, to); code != IoError::kNone) return code;
  return inner_.Rename(ToInner(from), ToInner(to));
}

// Shared by opens on the disk and in folders. A failed check or open leaves `file` empty. Only an
// update open is refused for a protected file; a create open is passed through.
IoStatus FaultyDisk::OpenWith(const std::string& path, OpenMode mode,
                              const std::function<IoStatus(std::unique_ptr<File>&)>& open,
                              std::unique_ptr<File>& file) {
  file.reset();
  if (IoStatus code = Fault(OpenOp(mode), path); code != IoError::kNone) return code;
  if (mode == OpenMode::kUpdate && WriteProtected(ToInner(path))) {
    return IoError::kAccessDenied;
  }
  std::unique_ptr<File> inner;
  if (IoStatus code = open(inner); code != IoError::kNone) return code;
  // The wrapped file keeps the path as given, not the inner one, for its rules and log lines.
  file = std::make_unique<FaultyFile>(*this, path, std::move(inner));
  return IoError::kNone;
}

IoStatus FaultyDisk::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) {
  return OpenWith(
      path, mode,
      [&](std::unique_ptr<File>& inner) { return inner_.Open(ToInner(path), mode, inner); }, file);
}

IoStatus FaultyDisk::OpenFolder(const std::string& path, std::unique_ptr<Folder>& folder) {
  folder.reset();
  if (IoStatus code = Fault(Op::kOpenFolder, path); code != IoError::kNone) return code;
  std::unique_ptr<Folder> inner;
  if (IoStatus code = inner_.OpenFolder(ToInner(path), inner); code != IoError::kNone) return code;
  folder = std::make_unique<FaultyFolder>(*this, path, std::move(inner));
  return IoError::kNone;
}

// Like OpenFolder, with its own Op, so a rule can tell a tree open apart.
IoStatus FaultyDisk::OpenTree(const std::string& path, std::unique_ptr<Folder>& folder) {
  folder.reset();
  if (IoStatus code = Fault(Op::kOpenTree, path); code != IoError::kNone) return code;
  std::unique_ptr<Folder> inner;
  if (IoStatus code = inner_.OpenTree(ToInner(path), inner); code != IoError::kNone) return code;
  folder = std::make_unique<FaultyFolder>(*this, path, std::move(inner));
  return IoError::kNone;
}

IoStatus FaultyDisk::LockFile(const std::string& path, bool wait, std::unique_ptr<Lock>& lock) {
  lock.reset();
  if (IoStatus code = Fault(Op::kLockFile, path); code != IoError::kNone) return code;
  // The lock itself is returned unwrapped, so nothing done with it passes through Fault.
  return inner_.LockFile(ToInner(path), wait, lock);
}

IoStatus FaultyDisk::SyncFolder(const std::string& path) {
  // The fault is matched on the path as given; the inner disk syncs the translated one.
  if (IoStatus code = Fault(Op::kSyncFolder, path); code != IoError::kNone) return code;
  return inner_.SyncFolder(ToInner(path));
}

}  // namespace sheaf::test_support
