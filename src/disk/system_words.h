#pragma once

#include <string>

namespace sheaf {

// The system's own words for the number behind a failure (IoStatus::system_error), in the
// system's language; empty for 0, and where the system has none to give.
std::string SystemWords(int system_error);

}  // namespace sheaf
