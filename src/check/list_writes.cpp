#include "check/list_writes.h"

#include "merge/folders.h"

namespace sheaf {

CheckResult ListWrites(Disk& disk, const std::string& folder, const WriteSink& writes,
                       const ProgressFunction& progress) {
  return ReadFolderPatches(disk, folder, std::nullopt, writes, progress, {});
}

CheckResult ListProgramFolderWrites(Disk& disk, const WriteSink& writes,
                                    const ProgressFunction& progress) {
  return ListWrites(disk, DefaultPatchFolder(disk.ProgramFolder()), writes, progress);
}

}  // namespace sheaf
