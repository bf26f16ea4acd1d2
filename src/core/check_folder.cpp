#include "check_folder.h"

#include <algorithm>
#include <memory>
#include <new>
#include <unordered_set>
#include <vector>

#include "collect_patches.h"
#include "folders.h"
#include "names.h"
#include "text_file.h"

namespace sheaf {

namespace {

struct FoundPatch {
  std::string name;
  std::string path;
};

// The name a staged copy would be known by in the staging folder: its case counts where the
// file system's names keep it apart.
std::string StagedKey(std::string name) {
#ifdef _WIN32
  std::transform(name.begin(), name.end(), name.begin(), FoldCase);
#endif
  return name;
}

// The real path of the program's staging folder, which a build never scans; empty when there is
// no such folder.
std::string StagingRealPath(Disk& disk) {
  std::unique_ptr<Folder> staging;
  std::string real;
  if (disk.OpenFolder(StagingFolder(disk.ProgramFolder()), staging) != IoError::kNone ||
      staging->RealPath(real) != IoError::kNone) {
    return {};
  }
  return real;
}

// The patches of the tree, as a build would merge them.
std::vector<FoundPatch> FindPatches(Disk& disk, const std::string& source) {
  ScanState scan;
  scan.PatchMask = "*.vkp";
  scan.ScanDir = source;
  Check(disk.ChangeDir(scan.ScanDir), scan.ScanDir);
  const std::string staging = StagingRealPath(disk);
  std::vector<FoundPatch> patches;
  std::unordered_set<std::string> names;
  WalkPatches(
      disk, scan,
      [&staging](const std::string& folder) {
        return !staging.empty() && IsWithin(folder, staging);
      },
      [&](const std::string& folder, const DirEntry& file) {
        if (names.insert(StagedKey(file.name)).second) {
          patches.push_back({file.name, folder + file.name});
        }
      });
  // The merge follows the staging folder's listing.
  std::sort(patches.begin(), patches.end(),
            [](const FoundPatch& a, const FoundPatch& b) { return ListingBefore(a.name, b.name); });
  return patches;
}

CheckResult RunCheck(Disk& disk, const std::string& source) {
  CheckResult result;
  try {
    const std::vector<FoundPatch> patches = FindPatches(disk, source);
    if (patches.empty()) {
      result.outcome = CheckOutcome::kNothingFound;
      return result;
    }
    PatchChecker checker;
    std::string line;
    for (const FoundPatch& patch : patches) {
      TextFile file(disk, patch.path);
      file.Reset().Check();
      checker.BeginPatch(patch.name);
      while (!file.Eof()) {
        file.ReadLine(line).Check();
        checker.AddLine(line);
      }
      file.Check();
      file.Close().Check();
    }
    result.report = checker.Finish();
    result.outcome = CheckOutcome::kChecked;
  } catch (IoFailure& failure) {
    result.failure = std::move(failure);
  } catch (const std::bad_alloc&) {
    result.report = {};
    result.failure = IoFailure(IoError::kNotEnoughMemory);
  }
  return result;
}

}  // namespace

CheckResult CheckFolder(Disk& disk, const std::string& folder) { return RunCheck(disk, folder); }

CheckResult CheckProgramFolder(Disk& disk) {
  return RunCheck(disk, DefaultPatchFolder(disk.ProgramFolder()));
}

}  // namespace sheaf
