#pragma once

#include <string>
#include <vector>

#include "merge/merged_file.h"

namespace sheaf::test_support {

// The bytes of a merged file of `count` patches with `body` after its header.
inline std::string MergedBytes(int count, const std::vector<std::string>& body) {
  std::string bytes = MergedHeaderLine(std::to_string(count), count) + "\r\n;\r\n;\r\n;\r\n";
  for (const std::string& line : body) bytes += line + "\r\n";
  return bytes;
}

}  // namespace sheaf::test_support
