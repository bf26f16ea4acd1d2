#pragma once

#include <string>
#include <utility>
#include <vector>

#include "disk/io_error.h"

namespace sheaf::test_support {

// The codes each operation is made to fail with, and the text the failure must show.
inline const std::vector<std::pair<IoError, std::string>> kFaultCodes = {
    {IoError::kFileNotFound, "File not found."},     {IoError::kPathNotFound, "Invalid filename."},
    {IoError::kAccessDenied, "File access denied."}, {IoError::kDiskFull, "Disk full."},
    {static_cast<IoError>(87), "I/O error 87."},  // one the program has no name for
};

}  // namespace sheaf::test_support
