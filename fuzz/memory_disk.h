#pragma once

#include <map>
#include <string>

#include "disk/disk.h"

namespace sheaf::fuzzing {

// Files in memory, for feeding the text-file type bytes fast. Reads return at most `chunk`
// bytes at a time, so line ends and 0x1A bytes fall on every kind of buffer boundary.
class MemoryDisk : public Disk {
 public:
  explicit MemoryDisk(size_t chunk) : chunk_(chunk) {}

  std::map<std::string, std::string> files;

  IoError MakeDirs(const std::string&) override { return IoError::kAccessDenied; }
  IoError CurrentDir(std::string&) override { return IoError::kAccessDenied; }
  IoError List(const std::string&, const std::string&, uint32_t, ListDetail,
               std::vector<DirEntry>&) override {
    return IoError::kAccessDenied;
  }
  IoError DeleteFile(const std::string&) override { return IoError::kAccessDenied; }
  IoError Rename(const std::string&, const std::string&) override { return IoError::kAccessDenied; }
  IoError Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) override;
  IoError OpenFolder(const std::string&, std::unique_ptr<Folder>&) override {
    return IoError::kAccessDenied;
  }
  IoError OpenTree(const std::string&, std::unique_ptr<Folder>&) override {
    return IoError::kAccessDenied;
  }
  IoError LockFile(const std::string&, bool, std::unique_ptr<Lock>&) override {
    return IoError::kAccessDenied;
  }
  IoError SyncFolder(const std::string&) override { return IoError::kAccessDenied; }
  std::string ProgramFolder() override { return "/"; }

 private:
  size_t chunk_;
};

}  // namespace sheaf::fuzzing
