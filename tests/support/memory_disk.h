#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "disk/disk.h"

namespace sheaf::test_support {

// Files held in memory by their paths, for the text-file and merged-file code without a real
// disk: what the fuzz checks feed fast and the benchmarks time alone. A path is a file's whole
// name; there are no folders, and what needs one is refused with IoError::kAccessDenied.
class MemoryDisk : public Disk {
 public:
  std::map<std::string, std::string> files;
  // The bytes written through this disk so far, kept or not.
  uint64_t written = 0;

  // Every read returns at most `size` bytes, so that line ends and 0x1A bytes fall on every kind
  // of buffer boundary; 0 for the whole of what was asked.
  void SetReadPiece(size_t size) { read_piece_ = size; }
  // Writes are only counted, not kept: a writer is timed without the copying of its bytes.
  void CountWritesOnly() { keep_writes_ = false; }

  IoStatus MakeDirs(const std::string&, Sharing = Sharing::kUsual) override {
    return IoError::kAccessDenied;
  }
  IoStatus CurrentDir(std::string&) override { return IoError::kAccessDenied; }
  IoStatus List(const std::string&, const std::string&, uint32_t, ListDetail,
                std::vector<DirEntry>&) override {
    return IoError::kAccessDenied;
  }
  IoStatus DeleteFile(const std::string& path) override;
  IoStatus Rename(const std::string& from, const std::string& to) override;
  IoStatus Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) override;
  IoStatus OpenFolder(const std::string&, std::unique_ptr<Folder>&) override {
    return IoError::kAccessDenied;
  }
  IoStatus OpenTree(const std::string&, std::unique_ptr<Folder>&) override {
    return IoError::kAccessDenied;
  }
  IoStatus LockFile(const std::string&, bool, std::unique_ptr<Lock>&) override {
    return IoError::kAccessDenied;
  }
  // What is held is as stable as it gets.
  IoStatus SyncFolder(const std::string&) override { return IoError::kNone; }

 private:
  class HeldFile;

  size_t read_piece_ = 0;
  bool keep_writes_ = true;
};

}  // namespace sheaf::test_support
