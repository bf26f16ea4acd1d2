#pragma once

#include <string>

#include "disk.h"

namespace sheaf {

// The real file system on POSIX, with Windows attribute words computed from lstat.
class PosixDisk : public Disk {
 public:
  // `program_folder` ends with a separator; tests point it at a folder of their own.
  explicit PosixDisk(std::string program_folder);
  // The folder of the running executable.
  static PosixDisk ForRunningProgram();

  IoError MakeDirs(const std::string& path) override;
  IoError ChangeDir(const std::string& path) override;
  IoError CurrentDir(std::string& path) override;
  IoError List(const std::string& folder, const std::string& pattern, uint32_t allowed,
               ListDetail detail, std::vector<DirEntry>& entries) override;
  IoError DeleteFile(const std::string& path) override;
  IoError Rename(const std::string& from, const std::string& to) override;
  IoError Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) override;
  IoError ReadFile(const std::string& path, uint64_t limit, std::string& bytes,
                   bool& fits) override;
  IoError OpenFolder(const std::string& path, std::unique_ptr<Folder>& folder) override;
  IoError LockFile(const std::string& path, bool wait, std::unique_ptr<Lock>& lock) override;
  IoError SyncFolder(const std::string& path) override;
  std::string ProgramFolder() override;

 private:
  // The current directory's path, kept through the steps of a walk: past PATH_MAX, getcwd()
  // climbs the whole chain of folders at every call.
  struct KnownDir {
    bool known = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    std::string path;
  };

  std::string program_folder_;
  KnownDir cwd_;
};

}  // namespace sheaf
