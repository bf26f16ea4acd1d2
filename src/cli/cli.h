#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "disk/disk.h"
#include "disk/program_folders.h"

namespace sheaf {

// The exit statuses, the same for the merge, --check and --writes where they apply.
// Done: merged; a check with none of what kExitConflicts counts; every line listed; --help and
// --version.
inline constexpr int kExitDone = 0;
inline constexpr int kExitNothingFound = 1;
inline constexpr int kExitFailure = 2;
// --check: overlaps, changed old bytes, or firmware that differs or is written outside;
// --writes: lines that could not be read.
inline constexpr int kExitConflicts = 3;
inline constexpr int kExitNotConfirmed = 4;  // merged, but the merged file not confirmed on disk
inline constexpr int kExitUsage = 64;

// The command line: `args` without the program name, on the files of `disk` in `folders`.
// Results go to `out`, every other
// message to `err`, all in UTF-8; returns the exit status. `terminal`: `err` is a terminal,
// which is shown the progress of a build or a check.
int RunCli(const std::vector<std::string>& args, Disk& disk, const ProgramFolders& folders,
           std::ostream& out, std::ostream& err, bool terminal = false);

}  // namespace sheaf
