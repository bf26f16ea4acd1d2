#pragma once

#include <string>
#include <utility>
#include <vector>

namespace sheaf::testing {

// The codes each operation is made to fail with, and the text the failure must show.
inline const std::vector<std::pair<int, std::string>> kFaultCodes = {
    {2, "File not found."}, {3, "Invalid filename."}, {5, "File access denied."},
    {101, "Disk full."},    {87, "I/O error 87."},
};

}  // namespace sheaf::testing
