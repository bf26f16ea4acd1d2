#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "disk/disk.h"
#include "disk/io_failure.h"

namespace sheaf {

// "root.sf": the one folder the window keeps between runs, its path box's, which other copies of
// the program read too. Its first line is the path, in the text of disk/path_text.h.

// In `settings_folder` where the program has one (made as the path is saved), else in the folder
// the process runs in now, which relative paths are taken from.
std::string SavedPathFile(Disk& disk, std::string_view settings_folder);

struct SavedPath {
  // None where the file is missing or cannot be read.
  std::optional<std::string> folder;
  // Closing the file read failed; the folder read stands.
  std::optional<IoFailure> unclosed;
};
SavedPath ReadSavedPath(Disk& disk, const std::string& file);

// Saves `folder` in `file`, replaced whole, so that a save that fails keeps the earlier one; a
// settings folder that cannot be made is raised with its own failure, not as the file missing in
// it. Raises a failure; once the file is in place, returns the failure to confirm it on disk.
[[nodiscard]] std::optional<IoFailure> WriteSavedPath(Disk& disk, std::string_view settings_folder,
                                                      const std::string& file,
                                                      std::string_view folder);

}  // namespace sheaf
