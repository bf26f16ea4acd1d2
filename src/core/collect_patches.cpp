#include "collect_patches.h"

#include <algorithm>
#include <set>
#include <vector>

#include "folders.h"
#include "io_failure.h"
#include "names.h"

namespace sheaf {

namespace {

std::string Folded(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), FoldCase);
  return name;
}

class Scan {
 public:
  Scan(Disk& disk, ScanState& state, const std::string& program_folder)
      : disk_(disk), state_(state), program_folder_(program_folder) {}

  // Copies the current directory's patch files and returns the subfolders to enter.
  std::vector<DirEntry> VisitCurrentDir() {
    std::string cwd;
    Check(disk_.CurrentDir(cwd));
    if (cwd.empty() || cwd.back() != kSeparator[0]) cwd += kSeparator;
    state_.ScanDir = cwd;

    // One listing serves both passes: a search for plain patch files would return just its
    // matching entries that are not folders (hidden and system entries are left out of both).
    std::vector<DirEntry> entries;
    Check(disk_.List(".", "*", attr::kDirectory | attr::kReadOnly | attr::kArchive, entries));
    for (const DirEntry& file : entries) {
      if ((file.attributes & attr::kDirectory) || !MatchesPattern(state_.PatchMask, file.name)) {
        continue;
      }
      if (file.attributes & ~attr::kAnyFile) continue;
      StageCopy(file);
      ++state_.PatchCount;
    }

    std::erase_if(entries, [](const DirEntry& e) {
      return (e.attributes & ~attr::kDirectory) != 0 || e.name.empty() || e.name[0] == '.';
    });
    return entries;
  }

 private:
  void StageCopy(const DirEntry& file) {
    const std::string target = StagedPath(program_folder_, file.name);
    const int code = disk_.CopyFile(state_.ScanDir + file.name, target);
    if (code == err::kFileExists && staged_.count(Folded(file.name)) != 0) return;
    Check(code);
    staged_.insert(Folded(file.name));
    // A read-only patch must still take its marker.
    if (file.attributes & attr::kReadOnly) Check(disk_.ClearReadOnly(target));
  }

  Disk& disk_;
  ScanState& state_;
  const std::string& program_folder_;
  std::set<std::string> staged_;
};

}  // namespace

void CollectPatches(Disk& disk, ScanState& state, const std::string& program_folder) {
  Scan scan(disk, state, program_folder);
  // An explicit stack of listings, each read whole before going down: no recursion and no
  // open directory handle per level, however deep the tree.
  struct Level {
    std::vector<DirEntry> folders;
    size_t next = 0;
  };
  std::vector<Level> stack;
  stack.push_back({scan.VisitCurrentDir()});
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.folders.size()) {
      stack.pop_back();
      if (!stack.empty()) Check(disk.ChangeDir(".."));
      continue;
    }
    Check(disk.ChangeDir(level.folders[level.next++].name));
    stack.push_back({scan.VisitCurrentDir()});
  }
}

}  // namespace sheaf
