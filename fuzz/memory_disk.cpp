/*
 * MemoryDisk hands out MemoryFile objects that share, by reference, the string stored in `files`.
 * Each opened file starts reading at offset 0, returns at most the disk's chunk per read and
 * appends on write.
 */
#include "memory_disk.h"

#include <algorithm>
#include <cstring>

namespace sheaf::fuzzing {

namespace {

class MemoryFile : public File {
 public:
  MemoryFile(std::string& bytes, size_t chunk) : bytes_(bytes), chunk_(chunk) {}

  IoError Read(char* buffer, size_t capacity, size_t& got) override {
    // The smallest of the three wins. With capacity 100, chunk 5 and 3 bytes left, got is 3, and
    // at the end it is 0.
    got = std::min({capacity, chunk_, bytes_.size() - offset_});
    std::memcpy(buffer, bytes_.data() + offset_, got);
    offset_ += got;
    return IoError::kNone;
  }
  IoError Write(const char* data, size_t size) override {
    bytes_.append(data, size);
    return IoError::kNone;
  }
  IoError Truncate(uint64_t) override { return IoError::kAccessDenied; }
  IoError Sync() override { return IoError::kNone; }
  IoError Close() override { return IoError::kNone; }

 private:
  std::string& bytes_;
  size_t chunk_;
  size_t offset_ = 0;
};

}  // namespace

IoError MemoryDisk::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) {
  // The file is cleared first, so a failed open always leaves it empty.
  file.reset();
  auto found = files.find(path);
  if (mode == OpenMode::kCreate && found != files.end()) return IoError::kFileExists;
  if (mode != OpenMode::kCreate && found == files.end()) return IoError::kFileNotFound;
  // For kCreate this inserts an empty entry, while other modes find the existing one.
  std::string& bytes = files[path];
  file = std::make_unique<MemoryFile>(bytes, chunk_);
  return IoError::kNone;
}

}  // namespace sheaf::fuzzing
