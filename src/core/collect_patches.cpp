#include "collect_patches.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "io_failure.h"
#include "names.h"

namespace sheaf {

namespace {

// Entries the scan never takes, file or folder: what the user hid or the system keeps, a volume
// label, a file whose data is away on other storage, and a link or junction. Any other bit
// (read-only, archive, normal, temporary, compressed, not indexed, encrypted...) describes an
// ordinary file or folder on some volume, and keeps nothing out.
constexpr uint32_t kSkipped =
    attr::kHidden | attr::kSystem | attr::kVolumeLabel | attr::kOffline | attr::kReparsePoint;

// The name a staged copy is known by in the staging folder: its case counts where the file
// system's names keep it apart.
std::string StagedKey(std::string name) {
#ifdef _WIN32
  std::transform(name.begin(), name.end(), name.begin(), FoldCase);
#endif
  return name;
}

// Lists the current directory: calls `found` for its patch files and returns the subfolders
// to enter.
std::vector<DirEntry> VisitCurrentDir(Disk& disk, ScanState& state, const FolderSkipped& skipped,
                                      const PatchFound& found) {
  std::string cwd;
  Check(disk.CurrentDir(cwd), state.ScanDir);
  if (cwd.empty() || cwd.back() != kSeparator[0]) cwd += kSeparator;
  state.ScanDir = cwd;

  // One listing serves both passes: a search for plain patch files would return just its
  // matching entries that are not folders (what the scan skips is left out of both). Kinds are
  // all it needs: a patch's size is learnt as it is read.
  std::vector<DirEntry> entries;
  Check(disk.List(".", "*", attr::kDirectory | attr::kReadOnly | attr::kArchive, ListDetail::kKind,
                  entries),
        cwd);
  std::erase_if(entries, [](const DirEntry& e) { return (e.attributes & kSkipped) != 0; });
  for (const DirEntry& file : entries) {
    if ((file.attributes & attr::kDirectory) || !MatchesPattern(state.PatchMask, file.name)) {
      continue;
    }
    found(cwd, file);
  }

  std::erase_if(entries, [&skipped, &cwd](const DirEntry& e) {
    return !(e.attributes & attr::kDirectory) || e.name.empty() || e.name[0] == '.' ||
           skipped(cwd + e.name);
  });
  return entries;
}

}  // namespace

void WalkPatches(Disk& disk, ScanState& state, const FolderSkipped& skipped,
                 const PatchFound& found) {
  // An explicit stack of listings, each read whole before going down: no recursion and no
  // open directory handle per level, however deep the tree.
  struct Level {
    std::vector<DirEntry> folders;
    size_t next = 0;
    size_t path_size = 0;  // of `path` below while this folder is current
  };
  std::vector<Level> stack;
  // The current folder as the scan spells it, for naming a folder that cannot be entered or
  // left; a subfolder's path extends its parent's.
  std::string path;
  auto visit = [&] {
    std::vector<DirEntry> folders = VisitCurrentDir(disk, state, skipped, found);
    path = state.ScanDir;
    stack.push_back({std::move(folders), 0, path.size()});
  };
  visit();
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.folders.size()) {
      stack.pop_back();
      if (stack.empty()) break;
      Check(disk.ChangeDir(".."), path + "..");
      path.resize(stack.back().path_size);
      continue;
    }
    const std::string& name = level.folders[level.next++].name;
    Check(disk.ChangeDir(name), path + name);
    visit();
  }
}

std::vector<FoundPatch> FindPatches(Disk& disk, ScanState& scan, const FolderSkipped& skipped) {
  std::vector<FoundPatch> patches;
  std::unordered_set<std::string> names;
  WalkPatches(disk, scan, skipped, [&](const std::string& folder, const DirEntry& file) {
    if (names.insert(StagedKey(file.name)).second) {
      patches.push_back({file.name, folder + file.name});
    }
  });
  std::sort(patches.begin(), patches.end(),
            [](const FoundPatch& a, const FoundPatch& b) { return ListingBefore(a.name, b.name); });
  return patches;
}

}  // namespace sheaf
