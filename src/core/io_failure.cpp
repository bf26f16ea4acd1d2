/*
 * Turns numeric I/O error codes into short English text for a failure: seven codes get fixed
 * wording.
 */
#include "io_failure.h"

namespace sheaf {

std::string ErrorMessage(int code) {
  switch (code) {
    case 2:
      return "File not found";
    case 3:
      return "Invalid filename";
    case 4:
      return "Too many open files";
    case 5:
      return "File access denied";
    case 100:
      return "Read beyond end of file";
    case 101:
      return "Disk full";
    case 106:
      return "Invalid numeric input";
    default:
      // Any other code is named by its number, so 7 gives "I/O error 7".
      return "I/O error " + std::to_string(code);
  }
}

IoFailure::IoFailure(int code, std::string path)
    : std::runtime_error(ErrorMessage(code) + "."), code_(code), path_(std::move(path)) {}

}  // namespace sheaf
