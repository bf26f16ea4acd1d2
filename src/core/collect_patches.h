#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "disk.h"

namespace sheaf {

// What a build shares with its scan.
struct ScanState {
  std::string ScanDir;  // the folder being scanned; after the scan, the last one visited
  std::string PatchMask = "*.vkp";  // name pattern of patch files
};

// Calls `found` for every patch file of the tree at the current directory, with the folder as
// the scan spells it (ending with a separator): a folder's own files before its subfolders are
// entered, depth first, in listing order. What the user hid or the system keeps, and links, are
// never taken; nor is a folder that `skipped` names, spelled as the disk's current directory
// is. On return the current directory is again the one the
// call started in. Raises the I/O failure when a folder cannot be listed, entered or left.
using PatchFound = std::function<void(const std::string& folder, const DirEntry& file)>;
using FolderSkipped = std::function<bool(const std::string& folder)>;
void WalkPatches(Disk& disk, ScanState& scan, const FolderSkipped& skipped,
                 const PatchFound& found);

// A patch file a build takes: its name and its path.
struct FoundPatch {
  std::string name;
  std::string path;
};

// The patches of the tree at the current directory that a build merges, in merge order: those
// WalkPatches finds, the first found of two with one name (one name as the staging folder tells
// names apart), in the staging folder's listing order.
std::vector<FoundPatch> FindPatches(Disk& disk, ScanState& scan, const FolderSkipped& skipped);

}  // namespace sheaf
