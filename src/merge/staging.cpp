#include "merge/staging.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "disk/io_failure.h"
#include "merge/folders.h"
#include "text/patch_format.h"

namespace sheaf {

namespace {

// The offset of the first 0x1A byte, or the size when there is none.
uint64_t TextEnd(File& file, const std::string& path, bool& found) {
  constexpr size_t kBufferSize = size_t(1) << 16;
  const auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
  uint64_t offset = 0;
  found = false;
  for (;;) {
    size_t got = 0;
    ThrowIfFailed(file.Read(buffer.get(), kBufferSize, got), path);
    if (got == 0) break;
    if (const void* stop = std::memchr(buffer.get(), kEndOfText, got)) {
      found = true;
      offset += static_cast<uint64_t>(static_cast<const char*>(stop) - buffer.get());
      break;
    }
    offset += got;
  }
  return offset;
}

}  // namespace

Staging::Staging(Disk& disk, std::string program_folder)
    : program_folder_(std::move(program_folder)) {
  const std::string path = StagingFolder(program_folder_);
  ThrowIfFailed(disk.OpenFolder(path, folder_), path);
  ThrowIfFailed(folder_->RealPath(real_path_), path);
}

std::string Staging::PathOf(const std::string& name) const {
  return StagedPath(program_folder_, name);
}

std::string Staging::UnreadablePathOf(const std::string& name) const {
  return UnreadableCopyPath(program_folder_, name);
}

// Returns the code of the first failure, deleting what it can.
IoStatus Staging::DeleteFiles() {
  std::vector<DirEntry> entries;
  if (IoStatus code = folder_->List("*.*", attr::kAnyFile, ListDetail::kKind, entries);
      code != IoError::kNone)
    return code;
  IoStatus first = IoError::kNone;
  for (const DirEntry& entry : entries) {
    if (entry.attributes & attr::kDirectory) continue;
    IoStatus code = folder_->DeleteFile(entry.name);
    if (first == IoError::kNone) first = code;
  }
  return first;
}

void Staging::Empty() { ThrowIfFailed(DeleteFiles(), StagingFolder(program_folder_)); }

void Staging::EmptyQuietly() noexcept {
  try {
    DeleteFiles();
  } catch (const std::bad_alloc&) {
    // Out of memory even for the listing: the next build's start empties the folder.
  }
}

void Staging::Mark(const std::string& name, std::string_view end) {
  const std::string path = PathOf(name);
  // One open serves the search for 0x1A, the cut and the append: a build marks thousands of
  // copies.
  std::unique_ptr<File> copy;
  ThrowIfFailed(folder_->Open(name, OpenMode::kUpdate, copy), path);
  bool found = false;
  const uint64_t text_end = TextEnd(*copy, path, found);
  if (found) ThrowIfFailed(copy->Truncate(text_end), path);
  ThrowIfFailed(copy->Write(end.data(), end.size()), path);
  ThrowIfFailed(copy->Close(), path);
}

}  // namespace sheaf
