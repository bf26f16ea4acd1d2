#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "disk/disk.h"
#include "merge/progress.h"

namespace sheaf {

// Calls `found` for every patch file of the tree `root`, with the folder as the scan spells it
// (the root's real path and the names below it, ending with a separator) and as a path relative
// to the root (empty or ending with a separator): a folder's own files before its subfolders
// are entered, depth first, in listing order. What the user hid or the system keeps, and links,
// are never taken; nor is a folder that `skipped` names, spelled as `found` is given it. Every
// folder is entered through its parent, never through a link, so the walk stays beneath the
// root; one that is moved away or swapped for a link meanwhile is passed over. Raises the I/O
// failure when a folder cannot be listed or entered, or the root's real path cannot be told
// (named `source`, the root as the user named it).
using PatchFound = std::function<void(const std::string& folder, const std::string& relative,
                                      const DirEntry& file)>;
using FolderSkipped = std::function<bool(const std::string& folder)>;
void WalkPatches(Folder& root, const std::string& source, const FolderSkipped& skipped,
                 const PatchFound& found);

// A patch file a build takes: its name, its path as messages show it, and its path relative to
// the root of the tree, by which it is opened.
struct FoundPatch {
  std::string name;
  std::string path;
  std::string relative;
};

// The patches of the tree `root` that a build merges, in merge order: those WalkPatches finds,
// the first found of two with one name (one name as the staging folder tells names apart), in
// the staging folder's listing order. `progress`, where given, is told of each patch taken.
std::vector<FoundPatch> FindPatches(Folder& root, const std::string& source,
                                    const FolderSkipped& skipped,
                                    const ProgressFunction& progress = nullptr);

// The tree a merge takes its patches from, as a build and a check both decide it: the tree
// opened from the folder named, never the staging folder (known by its real path, as
// Folder::RealPath spells it; empty where there is none) or a folder inside it, whose files are
// the build's own copies.
class MergeSource {
 public:
  // Takes `tree`, opened from `source`, or refuses it before anything in it is listed: a tree
  // that is the staging folder or lies inside it raises the I/O failure for
  // IoError::kAccessDenied named `source`, as a build empties that folder before its walk.
  // Raises the I/O failure named `source` when the tree's real path cannot be told.
  MergeSource(Folder& tree, const std::string& source, std::string staging);
  // The patches a merge takes, as FindPatches finds them; a tree that holds the staging folder
  // is walked without entering it.
  std::vector<FoundPatch> FindPatches(const ProgressFunction& progress = nullptr) const;

 private:
  bool IsStaging(const std::string& folder) const;

  Folder& tree_;
  std::string source_;
  std::string staging_;
};

}  // namespace sheaf
