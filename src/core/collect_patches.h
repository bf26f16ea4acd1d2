#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "disk.h"
#include "staging.h"

namespace sheaf {

// What a build shares with its scan.
struct ScanState {
  std::string ScanDir;    // the folder being scanned; after the scan, the last one visited
  std::string PatchMask;  // name pattern of patch files
  int32_t PatchCount = 0;
};

// Calls `found` for every patch file of the tree at the current directory, with the folder as
// the scan spells it (ending with a separator): a folder's own files before its subfolders are
// entered, depth first, in listing order. What the user hid or the system keeps, and links, are
// never taken; nor is a folder that `skipped` names, spelled as the disk's current directory
// is. Counts the patches in PatchCount. On return the current directory is again the one the
// call started in. Raises the I/O failure when a folder cannot be listed, entered or left.
using PatchFound = std::function<void(const std::string& folder, const DirEntry& file)>;
using FolderSkipped = std::function<bool(const std::string& folder)>;
void WalkPatches(Disk& disk, ScanState& scan, const FolderSkipped& skipped,
                 const PatchFound& found);

// Copies every patch file of the tree at the current directory into `staging`, flattening the
// tree, and counts them in PatchCount. A folder's own files are copied before its subfolders
// are entered, depth first, in listing order; the staging folder itself is never entered. On
// return the current directory is again the one the call started in.
//
// Raises the I/O failure when a change of directory fails, and when a copy fails for any
// reason but an earlier copy of the same name in this scan (the first one staged stays).
void CollectPatches(Disk& disk, ScanState& scan, Staging& staging);

}  // namespace sheaf
