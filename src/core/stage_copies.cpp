/*
 * Makes a marked copy of each found patch in the staging folder and hands each copy, as a
 * TextFile, to `take` in patch order. A patch that fits in memory is read whole, cut at its first
 * 0x1A, given the marker, written out, and given to `take` from memory. A larger one is copied on
 * disk and marked there. Deleting the copies later runs on two threads, optionally in the
 * background.
 */
#include "stage_copies.h"

#include <functional>
#include <memory>
#include <string_view>
#include <system_error>

#include "io_failure.h"
#include "memory_file.h"
#include "read_ahead.h"

namespace sheaf {

namespace {

constexpr char kEndOfText = 0x1A;
// Appended to every copy; a PatchLineReader reads its last line as a corrector of zero.
constexpr std::string_view kMarker = "\r\n+0\r\n";

// One read of the source and one write of the marked copy; false, with nothing staged, for a
// patch of more than `kept_size` bytes.
bool StageFromMemory(Disk& disk, Staging& staging, const FoundPatch& patch, uint64_t kept_size,
                     std::string& text) {
  bool fits = true;
  Check(disk.ReadFile(patch.path, kept_size, text, fits), patch.path);
  // A patch over kept_size bytes is not staged here.
  if (!fits) return false;
  if (const size_t stop = text.find(kEndOfText); stop != std::string::npos) text.resize(stop);
  text += kMarker;
  const std::string staged = staging.PathOf(patch.name);
  std::unique_ptr<File> copy;
  // A name taken already is not a copy of this build's.
  Check(staging.folder().Open(patch.name, OpenMode::kCreate, copy), staged);
  Check(copy->Write(text.data(), text.size()), staged);
  Check(copy->Close(), staged);
  return true;
}

void StageOnDisk(Staging& staging, const FoundPatch& patch,
                 const std::function<void(TextFile& copy)>& take) {
  const std::string staged = staging.PathOf(patch.name);
  const IoError code = staging.folder().CopyIn(patch.path, patch.name);
  // kFileExists concerns the staged name, so that failure is reported against the copy's path; any
  // other failure is reported against the source.
  Check(code, code == IoError::kFileExists ? staged : patch.path);
  // A read-only patch's copy must still take its marker.
  Check(staging.folder().ClearReadOnly(patch.name), staged);
  staging.Mark(patch.name);
  std::unique_ptr<File> file;
  if (staging.folder().Open(patch.name, OpenMode::kRead, file) != IoError::kNone) {
    throw UnreadableCopy{staged};
  }
  TextFile copy(std::move(file), staged);
  take(copy);
  copy.Close().Check();
}

}  // namespace

void StageCopies(Disk& disk, Staging& staging, const std::vector<FoundPatch>& patches,
                 uint64_t kept_size, const std::function<void(TextFile& copy)>& take) {
  ReadAhead(
      patches.size(),
      [&](size_t i, std::string& text) {
        return StageFromMemory(disk, staging, patches[i], kept_size, text);
      },
      [&](size_t i, const std::string& text) {
        // The copy given to take is read from the bytes already in memory, not from the staged
        // file.
        TextFile copy(std::make_unique<MemoryFile>(text), staging.PathOf(patches[i].name));
        take(copy);
        copy.Close().Check();
      },
      [&](size_t i) { StageOnDisk(staging, patches[i], take); });
}

void DeleteCopies(Staging& staging, const std::vector<FoundPatch>& patches) noexcept {
  OnTwoThreads(patches.size(),
               [&](size_t i) { static_cast<void>(staging.folder().DeleteFile(patches[i].name)); });
}

std::jthread StartDeletingCopies(Staging& staging,
                                 const std::vector<FoundPatch>& patches) noexcept {
  try {
    // The thread holds references, so `staging` and `patches` must outlive it, and the jthread
    // joins when destroyed. If no thread can be started, deletion runs here before returning.
    return std::jthread([&staging, &patches] { DeleteCopies(staging, patches); });
  } catch (const std::system_error&) {
    DeleteCopies(staging, patches);
    return {};
  }
}

}  // namespace sheaf
