#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "disk/disk.h"

namespace sheaf {

// Bytes in memory read as a file, so that text already read is taken by the same line rules as
// text on disk. Writing is refused.
class MemoryFile : public File {
 public:
  explicit MemoryFile(std::string_view bytes) : bytes_(bytes), size_(bytes.size()) {}

  IoStatus Read(char* buffer, size_t capacity, size_t& got) override {
    got = std::min(capacity, bytes_.size());
    std::memcpy(buffer, bytes_.data(), got);
    bytes_.remove_prefix(got);
    return IoError::kNone;
  }
  IoStatus Write(const char*, size_t) override { return IoError::kAccessDenied; }
  IoStatus Size(uint64_t& size) override {
    size = size_;
    return IoError::kNone;
  }
  IoStatus Truncate(uint64_t) override { return IoError::kAccessDenied; }
  IoStatus Sync() override { return IoError::kNone; }
  IoStatus Close() override { return IoError::kNone; }

 private:
  std::string_view bytes_;  // what is left to read
  uint64_t size_;
};

}  // namespace sheaf
