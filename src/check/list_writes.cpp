/*
 * Hands a write sink the data lines from a patch folder's patches, either a named folder or the
 * program's default one, by reading them through ReadFolderPatches.
 */
#include "check/list_writes.h"

#include "merge/folders.h"

namespace sheaf {

CheckResult ListWrites(Disk& disk, const ProgramFolders& folders, const std::string& folder,
                       const WriteSink& writes, const ProgressFunction& progress) {
  return ReadFolderPatches(disk, folders, folder, std::nullopt, writes, progress, {});
}

CheckResult ListProgramFolderWrites(Disk& disk, const ProgramFolders& folders,
                                    const WriteSink& writes, const ProgressFunction& progress) {
  // The default folder is found from the program and then goes through ListWrites, so both entry
  // points read patches the same way.
  return ListWrites(disk, folders, DefaultPatchFolder(folders.program), writes, progress);
}

}  // namespace sheaf
