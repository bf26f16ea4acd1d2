#pragma once

#include <cstdint>
#include <string>

#include "disk/disk.h"

namespace sheaf {

// Reads `file` from where it stands to its end into `bytes`, as Folder::ReadFile does once the
// file is open and known to be regular. `expected` is the size the system gave for it (0 when
// none): a read may return less than asked on any file system, so only a read that finds
// nothing ends the file, and `expected` just saves growing the buffer. More than `limit` bytes
// set `fits` to false and leave `bytes` not the file's text.
IoStatus ReadWhole(File& file, uint64_t expected, uint64_t limit, std::string& bytes, bool& fits);

}  // namespace sheaf
