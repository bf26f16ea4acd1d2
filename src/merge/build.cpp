#include "merge/build.h"

#include <chrono>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "merge/collect_patches.h"
#include "merge/folders.h"
#include "merge/merged_file.h"
#include "merge/progress.h"
#include "merge/stage_copies.h"
#include "merge/staging.h"
#include "text/text_file.h"

namespace sheaf {

namespace {

void StopIfAsked(const BuildOptions& options) {
  if (options.cancel.stop_requested()) throw Cancelled{};
}

// Takes the program folder's build lock, waiting while another build holds it. A build that
// may be stopped asks again every tenth of a second rather than blocking on the lock. A lock
// file of another user is refused rather than waited for.
std::unique_ptr<Lock> LockBuilds(Disk& disk, const std::string& program_folder,
                                 const BuildOptions& options) {
  const std::string path = BuildLockFile(program_folder);
  std::unique_ptr<Lock> lock;
  IoStatus code = disk.LockFile(path, false, lock);
  if (code == IoError::kLockViolation) {
    if (options.waiting) options.waiting();
    if (!options.cancel.stop_possible()) {
      code = disk.LockFile(path, true, lock);
    } else {
      while (code == IoError::kLockViolation) {
        StopIfAsked(options);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        code = disk.LockFile(path, false, lock);
      }
    }
  }
  ThrowIfFailed(code, path);
  return lock;
}

// The build once the source tree is taken and the staging folder open.
void Merge(Disk& disk, const BuildOptions& options, Folder& tree, const MergeSource& source,
           Staging& staging, const std::string& program_folder, BuildResult& result) {
  RemoveStaleMergedFiles(disk, program_folder);
  // Nothing an earlier build left behind may be merged or keep a patch out.
  staging.Empty();
  const std::vector<FoundPatch> patches = source.FindPatches([&options](const Progress& progress) {
    StopIfAsked(options);
    if (options.progress) options.progress(progress);
  });
  StopIfAsked(options);
  if (patches.empty()) {
    result.outcome = BuildOutcome::kNothingFound;
    return;
  }

  LineList& names = result.staged_names;
  for (const FoundPatch& patch : patches) names.Add(patch.name);
  const auto count = static_cast<int32_t>(names.Count());
  const std::string count_text = std::to_string(count);
  result.count = count;

  const std::string merged_path = program_folder + MergedFileName(count_text);
  // Once merged, the copies are deleted while the merged file is written out and flushed. A
  // failure after that point waits for the deleting to end before the staging folder is emptied.
  CopiesLeft left;
  std::jthread deleting;
  uint64_t staged = 0;
  const auto staged_one = [&options, &staged, found = uint64_t{patches.size()}] {
    if (options.progress) options.progress({Progress::Stage::kDoing, found, ++staged});
    StopIfAsked(options);
  };
  try {
    if (options.keep_merged_lines) {
      LineList& lines = result.merged_lines;
      std::vector<size_t>& starts = result.copy_starts;
      starts.reserve(patches.size());
      result.copy_added.reserve(patches.size());
      StageCopies(tree, staging, patches, options.largest_held_patch,
                  [&lines, &starts, &result, &staged_one](TextFile& copy, const AddedLines& added) {
                    starts.push_back(lines.Count());
                    result.copy_added.push_back(added);
                    copy.ReadLines(lines);
                    staged_one();
                  });
      deleting = StartDeletingCopies(staging, patches, left);
      result.unconfirmed =
          WriteMergedFile(disk, merged_path, count_text, count, [&options, &lines](TextFile& out) {
            if (options.writing) options.writing();
            out.WriteLines(lines);
          });
    } else {
      // Straight from the copies into the merged file.
      result.unconfirmed =
          WriteMergedFile(disk, merged_path, count_text, count, [&](TextFile& out) {
            StageCopies(tree, staging, patches, options.largest_held_patch,
                        [&out, &staged_one](TextFile& copy, const AddedLines&) {
                          copy.CopyLinesTo(out);
                          staged_one();
                        });
            deleting = StartDeletingCopies(staging, patches, left);
          });
    }
  } catch (const UnreadableCopy& unreadable) {
    result.outcome = BuildOutcome::kUnreadableCopy;
    result.failure = unreadable;
    DeleteCopies(staging, patches);
    return;
  } catch (const Cancelled&) {
    if (deleting.joinable()) deleting.join();
    throw;
  }
  if (deleting.joinable()) deleting.join();
  result.copy_left = std::move(left.failure);
  result.outcome = BuildOutcome::kMerged;
  result.merged_path = merged_path;
}

BuildResult RunBuild(Disk& disk, const ProgramFolders& folders, std::string source,
                     const BuildOptions& options) {
  BuildResult result;
  const std::string& program_folder = folders.program;

  try {
    // A program folder that cannot be made is named with its own failure, not as the lock file
    // missing in it. Unchecked for the staging folder: one that cannot be made fails the build
    // when it is opened, by name.
    ThrowIfFailed(MakeProgramFolder(disk, folders), program_folder);
    disk.MakeDirs(StagingFolder(program_folder), Sharing::kOwnerOnly);
    const std::unique_ptr<Lock> lock = LockBuilds(disk, program_folder, options);
    result.lock_was_open_to_others = lock->was_open_to_others();
    std::unique_ptr<Folder> tree;
    ThrowIfFailed(disk.OpenTree(source, tree), source);
    Staging staging(disk, program_folder);
    // Before the staging folder is emptied: a source inside it would lose its files.
    const MergeSource merge_source(*tree, source, staging.real_path());
    try {
      Merge(disk, options, *tree, merge_source, staging, program_folder, result);
      return result;
    } catch (const std::bad_alloc&) {
      // What the lists hold is of no use now, and emptying the staging folder wants memory.
      result.staged_names.Clear();
      result.merged_lines.Clear();
      result.copy_starts = {};
      staging.EmptyQuietly();
      throw;
    } catch (...) {
      staging.EmptyQuietly();
      throw;
    }
  } catch (IoFailure& failure) {
    result.outcome = BuildOutcome::kFailed;
    result.failure = std::move(failure);
  } catch (const Cancelled&) {
    result = BuildResult();
    result.outcome = BuildOutcome::kCancelled;
  } catch (const std::bad_alloc&) {
    result.outcome = BuildOutcome::kFailed;
    result.failure = IoFailure(IoError::kNotEnoughMemory);
  }
  return result;
}

}  // namespace

BuildResult BuildFromFolder(Disk& disk, const ProgramFolders& folders, const std::string& folder,
                            const BuildOptions& options) {
  return RunBuild(disk, folders, folder, options);
}

BuildResult BuildFromProgramFolder(Disk& disk, const ProgramFolders& folders,
                                   const BuildOptions& options) {
  return RunBuild(disk, folders, DefaultPatchFolder(folders.program), options);
}

}  // namespace sheaf
