#include "staging.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "folders.h"
#include "io_failure.h"

namespace sheaf {

namespace {

// Returns the code of the first failure, deleting what it can.
int DeleteStagedFiles(Disk& disk, const std::string& program_folder) {
  std::vector<DirEntry> entries;
  if (int code = disk.List(StagingFolder(program_folder), "*.*", attr::kAnyFile, entries)) {
    return code;
  }
  int first = 0;
  for (const DirEntry& entry : entries) {
    if (entry.attributes & attr::kDirectory) continue;
    int code = disk.DeleteFile(StagedPath(program_folder, entry.name));
    if (first == 0) first = code;
  }
  return first;
}

// The offset of the first 0x1A byte, or the size when there is none.
uint64_t TextEnd(File& file, bool& found) {
  constexpr size_t kBufferSize = size_t(1) << 16;
  const auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
  uint64_t offset = 0;
  found = false;
  for (;;) {
    size_t got = 0;
    Check(file.Read(buffer.get(), kBufferSize, got));
    if (got == 0) break;
    if (const void* stop = std::memchr(buffer.get(), 0x1A, got)) {
      found = true;
      offset += static_cast<uint64_t>(static_cast<const char*>(stop) - buffer.get());
      break;
    }
    offset += got;
  }
  return offset;
}

}  // namespace

void EmptyStaging(Disk& disk, const std::string& program_folder) {
  Check(DeleteStagedFiles(disk, program_folder));
}

void EmptyStagingQuietly(Disk& disk, const std::string& program_folder) {
  DeleteStagedFiles(disk, program_folder);
}

void MarkStagedCopy(Disk& disk, const std::string& path) {
  // One open serves the search for 0x1A and the append: a build marks thousands of copies.
  std::unique_ptr<File> copy;
  Check(disk.Open(path, OpenMode::kUpdate, copy));
  bool found = false;
  const uint64_t end = TextEnd(*copy, found);
  if (found) Check(disk.Truncate(path, end));
  // An empty line and "+0", each with its CR LF, as a text file writes them.
  constexpr std::string_view kMarker = "\r\n+0\r\n";
  Check(copy->Write(kMarker.data(), kMarker.size()));
  Check(copy->Close());
}

}  // namespace sheaf
