#pragma once

#include <string>

#include "disk.h"

namespace sheaf {

// Deletes every file of the staging folder, leaving its subfolders. Checked: raises the I/O
// failure when the folder cannot be listed or a file cannot be deleted.
void EmptyStaging(Disk& disk, const std::string& program_folder);

// The same at the end of a build, where nothing may be raised: what stays is removed by the
// next build's start.
void EmptyStagingQuietly(Disk& disk, const std::string& program_folder);

// Ends a staged copy's text at its first 0x1A byte and appends the marker: CR LF "+0" CR LF.
void MarkStagedCopy(Disk& disk, const std::string& path);

}  // namespace sheaf
