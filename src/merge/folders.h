#pragma once

#include <string>
#include <string_view>

#include "disk/disk.h"

namespace sheaf {

// The program's folders, spelled from the program folder (which ends with a separator) the
// way the program always spells them: the staging paths double the separator.
inline std::string StagingFolder(std::string_view program_folder) {
  return std::string(program_folder) + std::string(kSeparator) + "Temp";
}
inline std::string StagedPath(std::string_view program_folder, std::string_view name) {
  return StagingFolder(program_folder) + std::string(kSeparator) + std::string(name);
}
// The file whose lock lets one build at a time use the staging folder: beside it, since the
// folder itself is emptied.
inline std::string BuildLockFile(std::string_view program_folder) {
  return std::string(program_folder) + "Temp.lock";
}
// True when `folder` is `root` or lies inside it, both spelled alike.
inline bool IsWithin(std::string_view folder, std::string_view root) {
  if (!folder.starts_with(root)) return false;
  const std::string_view rest = folder.substr(root.size());
  return rest.empty() || rest.starts_with(kSeparator);
}
// As the folder creation and the build from the program folder spell it.
inline std::string DefaultPatchFolder(std::string_view program_folder) {
  return std::string(program_folder) + std::string(kSeparator) + "Patches";
}
// Makes the program folder's patch folder where it is missing; a new one gets a copy of each
// sample patch of the disk's samples folder. Unchecked, as a build from a folder that cannot be
// made fails by its name, and a sample that cannot be copied is only one example fewer.
void MakePatchFolder(Disk& disk);
// As the path box and "root.sf" hold it: one separator.
inline std::string DefaultPatchFolderText(std::string_view program_folder) {
  return std::string(program_folder) + "Patches";
}

}  // namespace sheaf
