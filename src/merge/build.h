#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "base/line_list.h"
#include "disk/disk.h"
#include "disk/io_failure.h"
#include "disk/program_folders.h"
#include "merge/copy_end.h"
#include "merge/held_patch.h"
#include "merge/progress.h"

namespace sheaf {

// The two builds, which differ in their source folder and in what a front end says when it
// holds no patch.
enum class BuildSource {
  kChosenFolder,  // the folder the user named
  kPatchFolder,   // the default patch folder beside the program
};

struct BuildOptions {
  // Whether the result keeps the merged lines; without them the merged file is written straight
  // from the staged copies, and memory stays small whatever the patches hold.
  bool keep_merged_lines = true;
  // Larger patches are staged by copying them on disk and reading the copy back, so that memory
  // stays small whatever a patch holds; smaller ones are read once and copied from memory.
  uint64_t largest_held_patch = kLargestHeldPatch;
  // Called once when another build holds this program folder, before this one waits for it.
  std::function<void()> waiting;
  // Told of each patch found, then of each copy staged.
  ProgressFunction progress;
  // Called once the merged file is begun, where the build keeps the merged lines: after the last
  // copy, as the lines go into it and it is put in place.
  std::function<void()> writing;
  // A request to stop, honoured between patches and while waiting for another build: the build
  // then ends as kCancelled, having written nothing and left nothing staged. Once the last copy
  // is staged, the build goes on to its end.
  std::stop_token cancel;
};

enum class BuildOutcome {
  kMerged,
  kNothingFound,
  kUnreadableCopy,  // a staged copy could not be opened for reading: nothing was written
  kFailed,          // a checked step failed, or memory ran out
  kCancelled,       // stopped on request: nothing was written
};

// What a build did, as far as it went.
struct BuildResult {
  BuildOutcome outcome = BuildOutcome::kFailed;
  // The number of copies merged, set once the staged copies are listed: two patches of one
  // name merge as one.
  std::optional<int32_t> count;
  LineList staged_names;  // in merge order
  LineList merged_lines;  // the merged file's body, when kept
  // With the merged lines: where each copy's lines begin among them, in merge order, and the
  // lines its end adds to the marker's.
  std::vector<size_t> copy_starts;
  std::vector<AddedLines> copy_added;
  std::string merged_path;           // kMerged
  std::optional<IoFailure> failure;  // kFailed; kUnreadableCopy: the copy, by its path
  // kMerged: the merged file is in place, but flushing its folder afterwards failed, so it may
  // not survive a power cut.
  std::optional<IoFailure> unconfirmed;
  // Any outcome: the build's lock file was there and other users could open it; it is the
  // user's alone now (Lock::was_open_to_others).
  bool lock_was_open_to_others = false;
  // kMerged: the first copy that could not be deleted from the staging folder at the end; the
  // next build's start deletes what stayed.
  std::optional<IoFailure> copy_left;
};

// Merges the patches below `folder`, taken as typed, staging them in the program folder of
// `folders` and writing the merged file there; a relative path is taken from the folder the
// program started in. However the build ends, what it staged is deleted and no merged file is
// left half-written. One build at a time uses a program folder: a second one waits. Nothing
// outside the folder's tree is read.
BuildResult BuildFromFolder(Disk& disk, const ProgramFolders& folders, const std::string& folder,
                            const BuildOptions& options);

// Merges the patches below the default patch folder.
BuildResult BuildFromProgramFolder(Disk& disk, const ProgramFolders& folders,
                                   const BuildOptions& options);

}  // namespace sheaf
