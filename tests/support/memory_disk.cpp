/*
 * Serves MemoryDisk's files from its map. Open hands out a HeldFile bound by reference to the
 * string stored under the path, so reads and writes through it change the map itself. Each
 * HeldFile keeps its own read offset, while SetReadPiece and CountWritesOnly act on every file of
 * the disk through the disk's fields.
 */
#include "memory_disk.h"

#include <algorithm>
#include <cstring>

namespace sheaf::test_support {

// A file of the disk's, read from its start and written at its end.
class MemoryDisk::HeldFile : public File {
 public:
  HeldFile(MemoryDisk& disk, std::string& bytes) : disk_(disk), bytes_(bytes) {}

  IoStatus Read(char* buffer, size_t capacity, size_t& got) override {
    // With a read piece of 4, a 10-byte file is read as 4, 4, 2 and then 0 bytes, and the 0 marks
    // its end.
    if (disk_.read_piece_ != 0) capacity = std::min(capacity, disk_.read_piece_);
    got = std::min(capacity, bytes_.size() - offset_);
    std::memcpy(buffer, bytes_.data() + offset_, got);
    offset_ += got;
    return IoError::kNone;
  }
  IoStatus Write(const char* data, size_t size) override {
    disk_.written += size;
    // Writes always go to the end, whatever has been read; the count grows even when the bytes are
    // dropped.
    if (disk_.keep_writes_) bytes_.append(data, size);
    return IoError::kNone;
  }
  IoStatus Size(uint64_t& size) override {
    size = bytes_.size();
    return IoError::kNone;
  }
  IoStatus Truncate(uint64_t size) override {
    if (size < bytes_.size()) bytes_.resize(size);
    offset_ = std::min(offset_, bytes_.size());
    return IoError::kNone;
  }
  IoStatus Sync() override { return IoError::kNone; }
  IoStatus Close() override { return IoError::kNone; }

 private:
  MemoryDisk& disk_;
  std::string& bytes_;
  size_t offset_ = 0;
};

IoStatus MemoryDisk::DeleteFile(const std::string& path) {
  return files.erase(path) != 0 ? IoError::kNone : IoError::kFileNotFound;
}

IoStatus MemoryDisk::Rename(const std::string& from, const std::string& to) {
  const auto found = files.find(from);
  if (found == files.end()) return IoError::kFileNotFound;
  std::string bytes = std::move(found->second);
  files.erase(found);
  files[to] = std::move(bytes);
  return IoError::kNone;
}

IoStatus MemoryDisk::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) {
  file.reset();
  const auto found = files.find(path);
  // kCreate only makes a new file; every other mode needs one that already exists.
  if (mode == OpenMode::kCreate && found != files.end()) return IoError::kFileExists;
  if (mode != OpenMode::kCreate && found == files.end()) return IoError::kFileNotFound;
  file = std::make_unique<HeldFile>(*this, files[path]);
  return IoError::kNone;
}

}  // namespace sheaf::test_support
