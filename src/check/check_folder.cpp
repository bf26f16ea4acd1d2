/*
 * Checks a patch folder the way a build would gather it: opens the tree, finds the patches in
 * merge order, reads each through ReadAhead into a PatchChecker, and can finish with a firmware
 * comparison. A read step returns whether the text fit under kLargestHeldPatch. A third step
 * instead opens the patch and streams it through FeedPatch. A stop request travels as a thrown
 * Cancelled from the progress wrapper. I/O and memory failures are caught into the result.
 */
#include "check/check_folder.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "base/read_ahead.h"
#include "check/feed_patch.h"
#include "merge/collect_patches.h"
#include "merge/folders.h"
#include "merge/held_patch.h"
#include "merge/progress.h"
#include "text/text_file.h"

namespace sheaf {

namespace {

// The real path of the program's staging folder, which a build never scans; empty when there is
// no such folder.
std::string StagingRealPath(Disk& disk, const std::string& program_folder) {
  std::unique_ptr<Folder> staging;
  std::string real;
  if (disk.OpenFolder(StagingFolder(program_folder), staging) != IoError::kNone ||
      staging->RealPath(real) != IoError::kNone) {
    return {};
  }
  return real;
}

}  // namespace

CheckResult ReadFolderPatches(Disk& disk, const ProgramFolders& folders, const std::string& source,
                              const std::optional<FirmwareDump>& firmware, const WriteSink& writes,
                              const ProgressFunction& progress, const std::stop_token& cancel) {
  CheckResult result;
  // Every progress report also checks for a stop request, so throwing Cancelled unwinds out of the
  // finding or reading and is caught below.
  const ProgressFunction told = [&progress, &cancel](const Progress& done) {
    if (cancel.stop_requested()) throw Cancelled{};
    if (progress) progress(done);
  };
  try {
    std::unique_ptr<Folder> tree;
    ThrowIfFailed(disk.OpenTree(source, tree), source);
    // The tree a build would take, or the failure it would stop with.
    const std::vector<FoundPatch> patches =
        MergeSource(*tree, source, StagingRealPath(disk, folders.program)).FindPatches(told);
    // Reports patch i as done by count, e.g. the third patch of 10 as 3 of 10.
    const auto read_one = [&told, found = uint64_t{patches.size()}](size_t i) {
      told({Progress::Stage::kDoing, found, i + 1});
    };
    if (patches.empty()) {
      result.outcome = CheckOutcome::kNothingFound;
      return result;
    }
    PatchChecker checker;
    // Each patch is read and parsed on either thread, and added to the checker in its turn. Its
    // writes, where they are wanted, go out in merge order: it is then parsed in its turn.
    std::vector<ParsedPatch> parsed(writes ? 1 : std::min(patches.size(), kReadAheadHeld));
    if (writes) {
      parsed[0].SendWrites(writes);
      checker.SendWrites(writes);
    }
    ReadAhead(
        patches.size(),
        [&](size_t i, std::string& text) {
          bool fits = true;
          ThrowIfFailed(tree->ReadFile(patches[i].relative, kLargestHeldPatch, text, fits),
                        patches[i].path);
          if (fits && !writes) parsed[i % parsed.size()].Parse(patches[i].name, text);
          return fits;
        },
        [&](size_t i, const std::string& text) {
          if (writes) parsed[0].Parse(patches[i].name, text);
          checker.Add(parsed[i % parsed.size()]);
          read_one(i);
        },
        [&](size_t i) {
          std::unique_ptr<File> opened;
          ThrowIfFailed(tree->Open(patches[i].relative, OpenMode::kRead, opened), patches[i].path);
          TextFile file(std::move(opened), patches[i].path);
          FeedPatch(file, patches[i].name, checker);
          file.Close();
          read_one(i);
        });
    result.report = checker.Finish();
    // The comparison is inside the try, so its I/O failure lands in result.failure like any other.
    if (firmware) result.firmware = CompareFirmware(result.report, disk, *firmware);
    result.outcome = CheckOutcome::kChecked;
  } catch (IoFailure& failure) {
    // The outcome stays at its default kFailed.
    result.failure = std::move(failure);
  } catch (const Cancelled&) {
    // A cancel drops any partial report and keeps only the outcome.
    result = {};
    result.outcome = CheckOutcome::kCancelled;
  } catch (const std::bad_alloc&) {
    // The partial report is dropped to free its memory, and the outcome stays kFailed.
    result.report = {};
    result.failure = IoFailure(IoError::kNotEnoughMemory);
  }
  return result;
}

CheckResult CheckFolder(Disk& disk, const ProgramFolders& folders, const std::string& folder,
                        const std::optional<FirmwareDump>& firmware,
                        const ProgressFunction& progress, std::stop_token cancel) {
  return ReadFolderPatches(disk, folders, folder, firmware, nullptr, progress, cancel);
}

CheckResult CheckProgramFolder(Disk& disk, const ProgramFolders& folders,
                               const std::optional<FirmwareDump>& firmware,
                               const ProgressFunction& progress) {
  // An empty stop token is passed, so this check cannot be cancelled.
  return ReadFolderPatches(disk, folders, DefaultPatchFolder(folders.program), firmware, nullptr,
                           progress, {});
}

}  // namespace sheaf
