#pragma once

#include <cstdint>

namespace sheaf {

// The error of a file operation: the operating system's code on Windows, where every other
// value can come too; the same numbers for the same failures elsewhere; 100 to 106 for the
// text files' own failures, numbered as the product's design fixes them (its error table words
// 100, 101 and 106; the others show by number).
enum class IoError : int32_t {
  kNone = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kNotEnoughMemory = 8,
  kLockViolation = 33,
  kFileExists = 80,
  kReadBeyondEnd = 100,
  kDiskFull = 101,
  kFileNotOpen = 103,
  kNotOpenForInput = 104,
  kNotOpenForOutput = 105,
  kInvalidNumericInput = 106,
  // A name the file system cannot take (on Windows: a control character, '"', ':' or '\\' in a
  // name that Linux made, under Wine on a Linux folder or share).
  kInvalidName = 123,
  kIoError = 1117,
  // The engine's own: a file that another user owns where only the user's own will do. With the
  // bit Windows leaves to applications (29), so that no system code is taken.
  kOwnedByAnotherUser = 0x20000001,
};

// What a file operation returns: its error code, IoError::kNone on success, and the system's
// own number behind it (errno on POSIX), which tells apart failures of one code; 0 where the
// code is the system's number itself (Windows) or no system call told the failure.
class IoStatus {
 public:
  // From a code alone, as `return IoError::kAccessDenied;`, for a failure the program decides on.
  constexpr IoStatus(IoError code = IoError::kNone, int system_error = 0)
      : code_(code), system_error_(system_error) {}
  constexpr IoError code() const { return code_; }
  constexpr int system_error() const { return system_error_; }
  friend constexpr bool operator==(IoStatus status, IoError code) { return status.code_ == code; }

 private:
  IoError code_;
  int system_error_;
};

// Gone, or never there, as each system says it: the name itself, or a folder on its way.
inline bool IsNotFound(IoStatus status) {
  return status == IoError::kFileNotFound || status == IoError::kPathNotFound;
}

}  // namespace sheaf
