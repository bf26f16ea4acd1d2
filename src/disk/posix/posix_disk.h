/*
 * Declares PosixDisk, the Disk that system_disk.h names SystemDisk when not building for Windows;
 * each member overrides the Disk operation of the same name.
 */
#pragma once

#include <string>

#include "disk/disk.h"

namespace sheaf {

// The real file system on POSIX, with Windows attribute words computed from lstat.
class PosixDisk : public Disk {
 public:
  // A default argument on a virtual call comes from the static type, so a call made through a Disk
  // reference takes the default that Disk declares, not kUsual from here.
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
};

}  // namespace sheaf
