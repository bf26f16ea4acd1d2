#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disk/disk.h"
#include "temp_tree.h"

namespace sheaf::test_support {

// A read of Folder::ReadFile and what it must give.
struct WholeRead {
  std::string name;  // relative to the folder, spelled with "/"
  uint64_t limit;
  IoError code;
  bool fits;
  std::string bytes;  // of a read that fits
};

// Writes, under `tree`'s root, files that every disk layer reads alike (small ones, one of a
// whole first read, a large one, an empty one, one two folders down, and a folder), and returns
// the reads of them: a file read whole when it fits the limit, whether it fills the first read
// or not, and refused when it is no regular file.
std::vector<WholeRead> LayWholeReads(const TempTree& tree);

// Reads each of `reads` from `folder` and checks what it gives.
void ExpectWholeReads(Folder& folder, const std::vector<WholeRead>& reads);

}  // namespace sheaf::test_support
