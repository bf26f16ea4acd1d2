#include "memory_disk.h"

#include <algorithm>
#include <cstring>

namespace sheaf::fuzzing {

namespace {

class MemoryFile : public File {
 public:
  MemoryFile(std::string& bytes, size_t chunk) : bytes_(bytes), chunk_(chunk) {}

  int Read(char* buffer, size_t capacity, size_t& got) override {
    got = std::min({capacity, chunk_, bytes_.size() - offset_});
    std::memcpy(buffer, bytes_.data() + offset_, got);
    offset_ += got;
    return 0;
  }
  int Write(const char* data, size_t size) override {
    bytes_.append(data, size);
    return 0;
  }
  int Truncate(uint64_t) override { return err::kAccessDenied; }
  int Sync() override { return 0; }
  int Close() override { return 0; }

 private:
  std::string& bytes_;
  size_t chunk_;
  size_t offset_ = 0;
};

}  // namespace

int MemoryDisk::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) {
  file.reset();
  auto found = files.find(path);
  if (mode == OpenMode::kCreate && found != files.end()) return err::kFileExists;
  if (mode != OpenMode::kCreate && found == files.end()) return err::kFileNotFound;
  std::string& bytes = files[path];
  file = std::make_unique<MemoryFile>(bytes, chunk_);
  return 0;
}

}  // namespace sheaf::fuzzing
