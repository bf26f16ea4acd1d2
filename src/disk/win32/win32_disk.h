#pragma once

#include <cstdint>
#include <string>

#include "disk/disk.h"

namespace sheaf {

// The real file system on Windows, through the wide-character Win32 calls, and the native calls
// beneath them where a name must be opened relative to a folder. Paths are UTF-8; errors are the
// system's codes as ErrorFromSystem gives them.
//
// What is named relative to a Folder is opened one name at a time beneath the folder's handle,
// never through a reparse point. A name the build writes, deletes or locks is refused with
// IoError::kAccessDenied where the handle or the folder's listing shows a reparse point, or the
// handle's own name is not the name asked for: Wine follows a Linux symbolic link where Windows
// would open the link, gives the handle no reparse-point bit, and names it by its target.
class Win32Disk : public Disk {
 public:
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

  // The absolute, normalised spelling of `path`: a relative one is taken from the current
  // directory; "." and ".." steps are walked and "/" read as "\", and every name is kept as it
  // is spelled (a device name or a trailing dot is a name like any other).
  static IoStatus FullPath(const std::string& path, std::wstring& full);
  // FullPath as a Win32 call takes it (with the "\\?\" prefix).
  static IoStatus SystemPath(const std::string& path, std::wstring& wide);
  // How many files and folders this process has opened through the disk so far: what bounds the
  // cost of a deep tree, where an open costs more the longer its path is (under Wine).
  static uint64_t Opens();
};

// A Windows error code (GetLastError) as the engine knows it: a full disk is IoError::kDiskFull,
// every other code comes as it is.
IoError ErrorFromSystem(uint32_t code);

}  // namespace sheaf
