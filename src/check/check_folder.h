#pragma once

#include <optional>
#include <stop_token>
#include <string>

#include "check/firmware.h"
#include "check/patch_check.h"
#include "disk/disk.h"
#include "disk/io_failure.h"
#include "disk/program_folders.h"
#include "merge/progress.h"

namespace sheaf {

enum class CheckOutcome {
  kChecked,
  kNothingFound,
  kFailed,     // a folder could not be walked or a patch read
  kCancelled,  // stopped on request
};

struct CheckResult {
  CheckOutcome outcome = CheckOutcome::kFailed;
  CheckReport report;                      // kChecked
  std::optional<FirmwareReport> firmware;  // kChecked, when a dump was given
  std::optional<IoFailure> failure;        // kFailed
};

// Reads the patches a build of `folder` in the program folder of `folders` would merge, in its
// order and with its choice between two patches of one name (the first found), and holds them
// against each other. Reads the patches where they are, and nothing outside the folder's tree:
// nothing is staged, locked or written. With `firmware`, the patches are then held against that
// dump as well; a dump that cannot be read fails the check. `progress` is told of each patch found,
// then of each read; `cancel` is honoured between patches.
CheckResult CheckFolder(Disk& disk, const ProgramFolders& folders, const std::string& folder,
                        const std::optional<FirmwareDump>& firmware = std::nullopt,
                        const ProgressFunction& progress = nullptr, std::stop_token cancel = {});

// What CheckFolder and ListWrites share: the patches of `folder` read and checked as CheckFolder
// says. `writes`, where given, takes every data line in merge order, on this thread, and the
// check keeps none of them to hold against each other.
CheckResult ReadFolderPatches(Disk& disk, const ProgramFolders& folders, const std::string& folder,
                              const std::optional<FirmwareDump>& firmware, const WriteSink& writes,
                              const ProgressFunction& progress, const std::stop_token& cancel);

// The same for the default patch folder.
CheckResult CheckProgramFolder(Disk& disk, const ProgramFolders& folders,
                               const std::optional<FirmwareDump>& firmware = std::nullopt,
                               const ProgressFunction& progress = nullptr);

}  // namespace sheaf
