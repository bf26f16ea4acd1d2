#include "merge/collect_patches.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "disk/io_failure.h"
#include "disk/names.h"
#include "merge/folders.h"
#include "text/patch_format.h"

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

// Handles the walk keeps open at most, besides the root's: a deeper tree has the folders above
// reopened from the root as the walk comes back to them.
constexpr size_t kHeldLevels = 64;

// Lists `folder`, spelled `path` by the scan and `relative` from the root: calls `found` for its
// patch files and returns the subfolders to enter.
std::vector<DirEntry> Visit(Folder& folder, const std::string& path, const std::string& relative,
                            const FolderSkipped& skipped, const PatchFound& found) {
  // One listing serves both passes: a search for plain patch files would return just its
  // matching entries that are not folders (what the scan skips is left out of both). Kinds are
  // all it needs: a patch's size is learnt as it is read.
  std::vector<DirEntry> entries;
  ThrowIfFailed(folder.List("*", attr::kDirectory | attr::kReadOnly | attr::kArchive,
                            ListDetail::kKind, entries),
                path);
  std::erase_if(entries, [](const DirEntry& e) { return (e.attributes & kSkipped) != 0; });
  for (const DirEntry& file : entries) {
    if ((file.attributes & attr::kDirectory) || !MatchesPattern(kPatchPattern, file.name)) {
      continue;
    }
    found(path, relative, file);
  }
  std::erase_if(entries, [&skipped, &path](const DirEntry& e) {
    return !(e.attributes & attr::kDirectory) || e.name.empty() || e.name[0] == '.' ||
           skipped(path + e.name);
  });
  return entries;
}

}  // namespace

void WalkPatches(Folder& root, const std::string& source, const FolderSkipped& skipped,
                 const PatchFound& found) {
  std::string root_path;
  ThrowIfFailed(root.RealPath(root_path), source);
  if (root_path.empty() || root_path.back() != kSeparator[0]) root_path += kSeparator;

  // An explicit stack of listings, each read whole before going down: no recursion however
  // deep the tree.
  struct Level {
    std::unique_ptr<Folder> folder;  // none for the root, and none once closed
    std::vector<DirEntry> folders;
    size_t next = 0;
    size_t relative_size = 0;  // of `relative` below while this folder is current
  };
  std::vector<Level> stack;
  // The current folder relative to the root, empty or ending with a separator.
  std::string relative;
  stack.push_back({nullptr, Visit(root, root_path, relative, skipped, found), 0, 0});
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.folders.size()) {
      stack.pop_back();
      if (!stack.empty()) relative.resize(stack.back().relative_size);
      continue;
    }
    const std::string& name = level.folders[level.next++].name;
    const std::string path = root_path + relative + name;
    if (stack.size() > 1 && !level.folder) {
      const std::string self = relative.substr(0, relative.size() - 1);
      const IoStatus code = root.OpenFolder(self, level.folder);
      // Gone, or no longer a real folder, where the listing showed one: passed over.
      if (IsNotFound(code)) {
        level.next = level.folders.size();
        continue;
      }
      ThrowIfFailed(code, root_path + self);
    }
    Folder& parent = stack.size() > 1 ? *level.folder : root;
    std::unique_ptr<Folder> child;
    const IoStatus code = parent.OpenFolder(name, child);
    if (IsNotFound(code)) continue;
    ThrowIfFailed(code, path);
    relative += name;
    relative += kSeparator;
    std::vector<DirEntry> folders =
        Visit(*child, path + std::string(kSeparator), relative, skipped, found);
    stack.push_back({std::move(child), std::move(folders), 0, relative.size()});
    if (stack.size() > kHeldLevels + 1) stack[stack.size() - kHeldLevels - 1].folder.reset();
  }
}

std::vector<FoundPatch> FindPatches(Folder& root, const std::string& source,
                                    const FolderSkipped& skipped,
                                    const ProgressFunction& progress) {
  std::vector<FoundPatch> patches;
  std::unordered_set<std::string> names;
  WalkPatches(root, source, skipped,
              [&](const std::string& folder, const std::string& relative, const DirEntry& file) {
                if (!names.insert(StagedKey(file.name)).second) return;
                patches.push_back({file.name, folder + file.name, relative + file.name});
                if (progress) progress({Progress::Stage::kFinding, patches.size(), 0});
              });
  std::sort(patches.begin(), patches.end(),
            [](const FoundPatch& a, const FoundPatch& b) { return ListingBefore(a.name, b.name); });
  return patches;
}

MergeSource::MergeSource(Folder& tree, const std::string& source, std::string staging)
    : tree_(tree), source_(source), staging_(std::move(staging)) {
  std::string real;
  ThrowIfFailed(tree_.RealPath(real), source);
  if (IsStaging(real)) throw IoFailure(IoError::kAccessDenied, source);
}

bool MergeSource::IsStaging(const std::string& folder) const {
  return !staging_.empty() && IsWithin(folder, staging_);
}

std::vector<FoundPatch> MergeSource::FindPatches(const ProgressFunction& progress) const {
  return sheaf::FindPatches(
      tree_, source_, [this](const std::string& folder) { return IsStaging(folder); }, progress);
}

}  // namespace sheaf
