/*
 * Builds the paths TempTree hands out: with a separator of '\\', "sub/a.vkp" becomes root +
 * "\\sub\\a.vkp", "" gives the root bare, and Folder adds one closing separator.
 */
#include "temp_tree.h"

#include <algorithm>

#include "disk/disk.h"

namespace sheaf::test_support {

std::string Spelled(std::string_view path) {
  std::string spelled(path);
  std::replace(spelled.begin(), spelled.end(), '/', kSeparator[0]);
  return spelled;
}

std::string TempTree::Path(std::string_view relative) const {
  return relative.empty() ? root_ : root_ + std::string(kSeparator) + Spelled(relative);
}

std::string TempTree::Folder(std::string_view relative) const {
  return Path(relative) + std::string(kSeparator);
}

}  // namespace sheaf::test_support
