#pragma once

#include <string>

#include "disk.h"

namespace sheaf {

// The real file system on Windows, through the wide-character Win32 calls. Paths are UTF-8;
// errors are the system's GetLastError() codes as they are, except that a copy or a creation
// onto a taken name gives IoError::kFileExists (80) as everywhere else. Its Folders resolve paths
// through it and must not outlive it.
class Win32Disk : public Disk {
 public:
  // `program_folder` ends with a separator; tests point it at a folder of their own.
  explicit Win32Disk(std::string program_folder);
  // The folder of the running executable.
  static Win32Disk ForRunningProgram();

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

  // The absolute, normalised spelling of `path` (resolved against deep_dir_ when that is set).
  IoError FullPath(const std::string& path, std::wstring& full) const;
  // FullPath as a Win32 call takes it (long paths with the "\\?\" prefix).
  IoError SystemPath(const std::string& path, std::wstring& wide) const;

 private:
  std::string program_folder_;
  // The current directory while it is too long for the system to keep (SetCurrentDirectoryW
  // stops at MAX_PATH unless the program opts in to long paths); relative paths are resolved
  // against it here. Empty while the system's current directory is in force.
  std::wstring deep_dir_;
};

}  // namespace sheaf
