#pragma once

#include <ostream>

#include "disk/io_error.h"

namespace sheaf {

// Test failures show an error as its number.
inline void PrintTo(IoError error, std::ostream* os) { *os << static_cast<int>(error); }
inline void PrintTo(IoStatus status, std::ostream* os) {
  *os << static_cast<int>(status.code()) << " (system error " << status.system_error() << ")";
}

}  // namespace sheaf
