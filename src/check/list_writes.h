#pragma once

#include <string>

#include "check/check_folder.h"
#include "check/patch_check.h"
#include "disk/disk.h"
#include "merge/progress.h"

namespace sheaf {

// Hands `writes` every data line of the patches a build of `folder` would merge, in merge order,
// corrector applied, as it reads them: memory does not grow with the lines written. The result's
// report holds the patches' counts and the lines that could not be read, and no byte ranges.
// Nothing is written.
CheckResult ListWrites(Disk& disk, const ProgramFolders& folders, const std::string& folder,
                       const WriteSink& writes, const ProgressFunction& progress = nullptr);

// The same for the default patch folder.
CheckResult ListProgramFolderWrites(Disk& disk, const ProgramFolders& folders,
                                    const WriteSink& writes,
                                    const ProgressFunction& progress = nullptr);

}  // namespace sheaf
