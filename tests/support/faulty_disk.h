#pragma once

#include <memory>
#include <string>
#include <vector>

#include "disk.h"

namespace sheaf::testing {

enum class Op {
  kMakeDirs,
  kChangeDir,
  kCurrentDir,
  kList,
  kCopyFile,
  kClearReadOnly,
  kDeleteFile,
  kRename,
  kTruncate,
  kOpenRead,
  kOpenAppend,
  kOpenCreate,
  kOpenUpdate,
  kRead,
  kWrite,
  kClose,
};

// Wraps a real disk and makes chosen operations fail with a chosen code. It also refuses to
// write a file without owner write permission, as the program's platform does even for an
// administrator: tests run as root, where permission bits stop nothing.
class FaultyDisk : public Disk {
 public:
  explicit FaultyDisk(Disk& inner) : inner_(inner) {}

  // Fails the n-th operation from now on (1 for the next one) with `code`.
  void FailNth(int n, int code);
  // Fails every `op` on a path that contains `path_part` ("" for any path) with `code`,
  // once the first `skip` such operations have passed.
  void FailWhen(Op op, std::string path_part, int code, int skip = 0);
  // Operations performed so far, failed ones included.
  int operations() const { return operations_; }
  // The operations performed, one line each: "Open /path", "Read /path", ...
  const std::vector<std::string>& log() const { return log_; }

  int MakeDirs(const std::string& path) override;
  int ChangeDir(const std::string& path) override;
  int CurrentDir(std::string& path) override;
  int List(const std::string& folder, const std::string& pattern, uint32_t allowed,
           std::vector<DirEntry>& entries) override;
  int CopyFile(const std::string& from, const std::string& to) override;
  int ClearReadOnly(const std::string& path) override;
  int DeleteFile(const std::string& path) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Truncate(const std::string& path, uint64_t size) override;
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) override;
  std::string ProgramFolder() override { return inner_.ProgramFolder(); }

  // The injected failure for `op` on `path`, or 0; counts the operation. Used by open files.
  int Fault(Op op, const std::string& path);

 private:
  struct Rule {
    Op op;
    std::string path_part;
    int code;
    int skip;
  };

  Disk& inner_;
  std::vector<Rule> rules_;
  int operations_ = 0;
  int fail_at_ = 0;
  int fail_code_ = 0;
  std::vector<std::string> log_;
};

}  // namespace sheaf::testing
