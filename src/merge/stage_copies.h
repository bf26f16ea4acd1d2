#pragma once

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "disk/disk.h"
#include "disk/io_failure.h"
#include "merge/collect_patches.h"
#include "merge/copy_end.h"
#include "merge/staging.h"
#include "text/text_file.h"

namespace sheaf {

// A staged copy that could not be opened for reading: a failure of its own, which a build
// reports apart from the others.
class UnreadableCopy : public IoFailure {
 public:
  using IoFailure::IoFailure;
};

// Takes a staged copy to read, with what its end adds to the marker.
using TakeCopy = std::function<void(TextFile& copy, const AddedLines& added)>;

// Stages each of `patches` of the tree `source`, in merge order, as a marked copy in the staging
// folder (its text up to its first 0x1A byte, then its end: see CopyEnd), and hands the text of
// each copy to `take`, in that order, as a file to read. Copies are made on two threads where there
// are two cores; a patch of up to `largest_held_patch` bytes is read once, and its copy written
// once, from memory, while a larger one is copied on disk and read back. Raises the I/O failure of
// the first patch, in merge order, that could not be staged; UnreadableCopy for a copy read back
// that cannot be opened.
void StageCopies(Folder& source, Staging& staging, const std::vector<FoundPatch>& patches,
                 uint64_t largest_held_patch, const TakeCopy& take);

// The first copy, in merge order, that could not be deleted, with its error; none when every
// copy went. What is not deleted is left for the next build's start.
struct CopiesLeft {
  std::optional<IoFailure> failure;
};

// Deletes the copies of `patches`, on two threads where there are two cores.
CopiesLeft DeleteCopies(Staging& staging, const std::vector<FoundPatch>& patches) noexcept;

// Deletes the copies as DeleteCopies does into `left`, but on threads of their own while the
// caller goes on; the deleting has ended, and `left` is set, once the thread returned is joined
// or destroyed. Where no thread can be had, the copies are deleted before it returns.
std::jthread StartDeletingCopies(Staging& staging, const std::vector<FoundPatch>& patches,
                                 CopiesLeft& left) noexcept;

}  // namespace sheaf
