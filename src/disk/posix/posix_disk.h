#pragma once

#include <string>

#include "disk/disk.h"

namespace sheaf {

// The real file system on POSIX, with Windows attribute words computed from lstat.
class PosixDisk : public Disk {
 public:
  // Each folder ends with a separator; tests point them at folders of their own.
  explicit PosixDisk(std::string program_folder, std::string settings_folder = {},
                     std::string samples_folder = {});
  // The folder of the running executable; in the installed build, the user's folders
  // (user_folders.h) and the installed samples.
  static PosixDisk ForRunningProgram();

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
  std::string ProgramFolder() override;
  std::string SettingsFolder() override;
  std::string SamplesFolder() override;

 private:
  std::string program_folder_;
  std::string settings_folder_;
  std::string samples_folder_;
};

}  // namespace sheaf
