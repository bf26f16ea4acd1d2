#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "disk/disk.h"
#include "merge/progress.h"
#include "text/patch_format.h"

namespace sheaf {

// What a build shares with its scan.
struct ScanState {
  std::string ScanDir;  // the folder being scanned; after the scan, the last one visited
  std::string PatchMask = std::string(kPatchPattern);  // name pattern of patch files
};

// Calls `found` for every patch file of the tree `root`, with the folder as the scan spells it
// (the root's real path and the names below it, ending with a separator) and as a path relative
// to the root (empty or ending with a separator): a folder's own files before its subfolders
// are entered, depth first, in listing order. What the user hid or the system keeps, and links,
// are never taken; nor is a folder that `skipped` names, spelled as `found` is given it. Every
// folder is entered through its parent, never through a link, so the walk stays beneath the
// root; one that is moved away or swapped for a link meanwhile is passed over. Raises the I/O
// failure when a folder cannot be listed or entered.
using PatchFound = std::function<void(const std::string& folder, const std::string& relative,
                                      const DirEntry& file)>;
using FolderSkipped = std::function<bool(const std::string& folder)>;
void WalkPatches(Folder& root, ScanState& scan, const FolderSkipped& skipped,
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
std::vector<FoundPatch> FindPatches(Folder& root, ScanState& scan, const FolderSkipped& skipped,
                                    const ProgressFunction& progress = nullptr);

}  // namespace sheaf
