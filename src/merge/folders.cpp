/*
 * Creates the program folder and its default patch folder, and fills a newly made patch folder
 * with copies of the sample patches.
 */
#include "merge/folders.h"

#include <memory>
#include <vector>

#include "text/patch_format.h"

namespace sheaf {

IoStatus MakeProgramFolder(Disk& disk, const ProgramFolders& folders) {
  return disk.MakeDirs(folders.program, Sharing::kOwnerOnly);
}

void MakePatchFolder(Disk& disk, const ProgramFolders& folders) {
  MakeProgramFolder(disk, folders);
  const std::string patches = DefaultPatchFolder(folders.program);
  const std::string& samples = folders.samples;
  std::unique_ptr<Folder> folder;
  // Only a folder that was not there: one the user emptied stays empty.
  const bool is_new = !samples.empty() && IsNotFound(disk.OpenFolder(patches, folder));
  // If the patch folder cannot be made, or was already there, the function stops here and copies
  // nothing.
  if (disk.MakeDirs(patches) != IoError::kNone || !is_new) return;
  std::unique_ptr<Folder> from;
  std::vector<DirEntry> entries;
  if (disk.OpenFolder(patches, folder) != IoError::kNone ||
      disk.OpenFolder(samples, from) != IoError::kNone ||
      from->List(std::string(kPatchPattern), 0, ListDetail::kKind, entries) != IoError::kNone) {
    return;
  }
  for (const DirEntry& entry : entries) {
    bool at_source = false;
    // The result of CopyIn is not checked, so a sample that fails does not stop the rest.
    folder->CopyIn(*from, entry.name, entry.name, at_source);
  }
}

}  // namespace sheaf
