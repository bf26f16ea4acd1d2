#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "disk/disk.h"
#include "io_error_printer.h"

namespace sheaf::test_support {

enum class Op {
  kMakeDirs,
  kOpenTree,
  kCurrentDir,
  kList,
  kCopyFile,
  kClearReadOnly,
  kDeleteFile,
  kRename,
  kTruncate,
  kOpenRead,
  kOpenCreate,
  kOpenUpdate,
  kRead,
  kWrite,
  kSync,
  kClose,
  kOpenFolder,
  kRealPath,
  kLockFile,
  kSyncFolder,
  kReadFile,
  kSize,
};

// Wraps a real disk and makes chosen operations fail with a chosen code, and the folders and
// files it opens with it. It also refuses to write a read-only file (no owner write permission
// on POSIX, the read-only attribute on Windows), as Windows does even for an administrator:
// tests run as root, where neither stops anything. An entry of an open folder is named by the
// folder's path as it was opened, the separator and its path relative to the folder.
class FaultyDisk : public Disk {
 public:
  explicit FaultyDisk(Disk& inner) : inner_(inner) {}

  // Fails the n-th operation from now on (1 for the next one) with `code`.
  void FailNth(int n, IoError code);
  // Fails every `op` on a path that contains `path_part` ("" for any path) with `code`,
  // once the first `skip` such operations have passed.
  void FailWhen(Op op, std::string path_part, IoError code, int skip = 0);
  // As FailWhen, for a failure that the system told by its number `system_error` (errno on
  // POSIX), which the I/O failure raised for it keeps.
  void FailWithSystemError(Op op, std::string path_part, IoError code, int system_error);
  // Runs `action` once, just before the first `op` on a path that contains `path_part`: what
  // another program might do meanwhile.
  void Before(Op op, std::string path_part, std::function<void()> action);
  // Runs `action` once, just before the `n`th operation from now (counted from 1).
  void BeforeNth(int n, std::function<void()> action);
  // Listings report `word` as the attribute word of each entry whose name contains `name_part`,
  // and list or leave out the entry by that word: what a volume shows that the test's own
  // cannot (a compressed file, a junction, a cloud file kept offline).
  void SetAttributes(std::string name_part, uint32_t word);
  // Shows the folder `real` (no closing separator) as the root `shown` ("R:\\"), as a drive that
  // subst makes: the current directory and real paths within it are reported under `shown`,
  // and the paths given under `shown` reach the inner disk under `real`. The log keeps the
  // paths as given.
  void ShowAs(std::string shown, std::string real);
  // Every read of a file opened through this disk returns at most `size` bytes, as FUSE and
  // network file systems may; 0 for the whole of what was asked.
  void SetReadPiece(size_t size) { read_piece_ = size; }
  // Operations performed so far, failed ones included.
  int operations() const { return operations_; }
  // The operations performed, one line each: "Open /path", "Read /path", ...
  const std::vector<std::string>& log() const { return log_; }

  IoStatus MakeDirs(const std::string& path, Sharing sharing = Sharing::kUsual) override;
  IoStatus CurrentDir(std::string& path) override;
  IoStatus List(const std::string& folder, const std::string& pattern, uint32_t allowed,
                ListDetail detail, std::vector<DirEntry>& entries) override;
  IoStatus DeleteFile(const std::string& path) override;
  IoStatus Rename(const std::string& from, const std::string& to) override;
  IoStatus Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) override;
  IoStatus OpenFolder(const std::string& path, std::unique_ptr<Folder>& folder) override;
  IoStatus OpenTree(const std::string& path, std::unique_ptr<Folder>& folder) override;
  IoStatus LockFile(const std::string& path, bool wait, std::unique_ptr<Lock>& lock) override;
  IoStatus SyncFolder(const std::string& path) override;

 private:
  // The files and folders it opens, which fail through it.
  class FaultyFile;
  class FaultyFolder;

  // The injected failure for `op` on `path`, or IoError::kNone; counts the operation.
  IoStatus Fault(Op op, const std::string& path);
  // A path as given, for the inner disk; a path from it, as shown.
  std::string ToInner(const std::string& path) const;
  std::string FromInner(const std::string& path) const;
  // Rewrites `entries` as SetAttributes asked.
  void Rewrite(uint32_t allowed, std::vector<DirEntry>& entries) const;
  // Opens `path`, already opened by `open` on the inner disk or folder, as a faulty file.
  IoStatus OpenWith(const std::string& path, OpenMode mode,
                    const std::function<IoStatus(std::unique_ptr<File>&)>& open,
                    std::unique_ptr<File>& file);

  struct Rule {
    Op op;
    std::string path_part;
    IoStatus failure;
    int skip;
  };

  struct Action {
    Op op;
    std::string path_part;
    std::function<void()> run;
  };

  Disk& inner_;
  std::vector<Rule> rules_;
  std::vector<Action> actions_;
  std::vector<std::pair<std::string, uint32_t>> attributes_;
  std::string shown_;
  std::string real_;
  std::mutex mutex_;
  int operations_ = 0;
  size_t read_piece_ = 0;
  int fail_at_ = 0;
  int before_at_ = 0;
  std::function<void()> before_nth_;
  IoError fail_code_ = IoError::kNone;
  std::vector<std::string> log_;
};

}  // namespace sheaf::test_support
