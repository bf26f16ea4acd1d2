#include "merge/stage_copies.h"

#include <functional>
#include <memory>
#include <new>
#include <string_view>
#include <system_error>

#include "base/read_ahead.h"
#include "disk/io_failure.h"
#include "disk/memory_file.h"
#include "text/patch_format.h"

namespace sheaf {

namespace {

// One read of the source and one write of the marked copy; false, with nothing staged, for a
// patch of more than `largest_held_patch` bytes.
bool StageFromMemory(Folder& source, Staging& staging, const FoundPatch& patch,
                     uint64_t largest_held_patch, std::string& text, AddedLines& added) {
  bool fits = true;
  ThrowIfFailed(source.ReadFile(patch.relative, largest_held_patch, text, fits), patch.path);
  if (!fits) return false;
  if (const size_t stop = text.find(kEndOfText); stop != std::string::npos) text.resize(stop);
  const CopyEnd end = CopyEndFor(LeftOpenBy(text));
  text += end.bytes;
  added = end.added;
  const std::string staged = staging.PathOf(patch.name);
  std::unique_ptr<File> copy;
  // A name taken already is not a copy of this build's.
  ThrowIfFailed(staging.folder().Open(patch.name, OpenMode::kCreate, copy), staged);
  ThrowIfFailed(copy->Write(text.data(), text.size()), staged);
  ThrowIfFailed(copy->Close(), staged);
  return true;
}

// Opens the staged copy `name` to read it; a copy that cannot be opened is UnreadableCopy.
TextFile OpenCopy(Staging& staging, const std::string& name) {
  std::unique_ptr<File> file;
  if (const IoStatus code = staging.folder().Open(name, OpenMode::kRead, file);
      code != IoError::kNone) {
    throw UnreadableCopy(code, staging.UnreadablePathOf(name));
  }
  return TextFile(std::move(file), staging.PathOf(name));
}

void StageOnDisk(Folder& source, Staging& staging, const FoundPatch& patch, const TakeCopy& take) {
  const std::string staged = staging.PathOf(patch.name);
  bool at_source = false;
  const IoStatus code = staging.folder().CopyIn(source, patch.relative, patch.name, at_source);
  ThrowIfFailed(code, at_source ? patch.path : staged);
  // A read-only patch's copy must still take its marker.
  ThrowIfFailed(staging.folder().ClearReadOnly(patch.name), staged);
  // Read once before it is marked, for what its end leaves open: a large patch is rare.
  TextFile text = OpenCopy(staging, patch.name);
  const CopyEnd end = CopyEndFor(LeftOpenBy(text));
  text.Close();
  staging.Mark(patch.name, end.bytes);
  TextFile copy = OpenCopy(staging, patch.name);
  take(copy, end.added);
  copy.Close();
}

}  // namespace

void StageCopies(Folder& source, Staging& staging, const std::vector<FoundPatch>& patches,
                 uint64_t largest_held_patch, const TakeCopy& take) {
  // Each written by the thread that stages its patch, read in merge order.
  std::vector<AddedLines> added(patches.size());
  ReadAhead(
      patches.size(),
      [&](size_t i, std::string& text) {
        return StageFromMemory(source, staging, patches[i], largest_held_patch, text, added[i]);
      },
      [&](size_t i, const std::string& text) {
        TextFile copy(std::make_unique<MemoryFile>(text), staging.PathOf(patches[i].name));
        take(copy, added[i]);
        copy.Close();
      },
      [&](size_t i) { StageOnDisk(source, staging, patches[i], take); });
}

CopiesLeft DeleteCopies(Staging& staging, const std::vector<FoundPatch>& patches) noexcept {
  // Each patch's error in its own place, so that the first in merge order is told whichever
  // thread met it.
  std::vector<IoStatus> errors;
  try {
    errors.resize(patches.size());
  } catch (const std::bad_alloc&) {
    // Without room for the errors the copies still go; only which one stayed is not told.
  }
  OnTwoThreads(patches.size(), [&](size_t i) {
    const IoStatus code = staging.folder().DeleteFile(patches[i].name);
    if (!errors.empty()) errors[i] = code;
  });
  CopiesLeft left;
  for (size_t i = 0; i < errors.size(); ++i) {
    if (errors[i] == IoError::kNone) continue;
    try {
      left.failure = IoFailure(errors[i], staging.PathOf(patches[i].name));
    } catch (const std::bad_alloc&) {
      left.failure = IoFailure(errors[i]);
    }
    break;
  }
  return left;
}

std::jthread StartDeletingCopies(Staging& staging, const std::vector<FoundPatch>& patches,
                                 CopiesLeft& left) noexcept {
  try {
    return std::jthread([&staging, &patches, &left] { left = DeleteCopies(staging, patches); });
  } catch (const std::system_error&) {
    left = DeleteCopies(staging, patches);
    return {};
  }
}

}  // namespace sheaf
