#pragma once

#include <string>
#include <string_view>

#include "disk/disk.h"
#include "disk/program_folders.h"

namespace sheaf {

// The program's folders, spelled from the program folder, which ends with a separator: one
// separator wherever a path is joined.
inline std::string StagingFolder(std::string_view program_folder) {
  return std::string(program_folder) + "Temp";
}
inline std::string StagedPath(std::string_view program_folder, std::string_view name) {
  return StagingFolder(program_folder) + std::string(kSeparator) + std::string(name);
}
// A staged copy as the message for one that cannot be read names it. The design fixes this
// spelling, with the separator doubled after the program folder (the system reads it as one),
// in that message alone.
inline std::string UnreadableCopyPath(std::string_view program_folder, std::string_view name) {
  std::string path = StagedPath(program_folder, name);
  path.insert(program_folder.size(), kSeparator);
  return path;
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
// As the folder creation, the build from the program folder, the path box and "root.sf" spell
// it, and every message that names it.
inline std::string DefaultPatchFolder(std::string_view program_folder) {
  return std::string(program_folder) + "Patches";
}
// Makes the program folder where it is missing (the installed build's data folder), for its
// owner alone, and returns the code of a failure.
IoStatus MakeProgramFolder(Disk& disk, const ProgramFolders& folders);
// Makes the program folder's patch folder where it is missing; a new one gets a copy of each
// sample patch of the samples folder. Unchecked, as a build from a folder that cannot be
// made fails by its name, and a sample that cannot be copied is only one example fewer.
void MakePatchFolder(Disk& disk, const ProgramFolders& folders);

}  // namespace sheaf
