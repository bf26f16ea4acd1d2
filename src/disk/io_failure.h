#pragma once

#include <exception>
#include <string>

#include "disk/io_error.h"

namespace sheaf {

// Raised by a checked step that fails, with the path of what failed when there is one and the
// system's own error number behind the code (errno on POSIX; 0 when there is none). Front ends
// word it; what() only names the kind.
class IoFailure : public std::exception {
 public:
  explicit IoFailure(IoError code, std::string path = {}, int system_error = 0)
      : code_(code), path_(std::move(path)), system_error_(system_error) {}
  IoError code() const { return code_; }
  const std::string& path() const { return path_; }
  int system_error() const { return system_error_; }
  const char* what() const noexcept override { return "I/O failure"; }

 private:
  IoError code_;
  std::string path_;
  int system_error_;
};

// A disk returns codes, which the engine passes on and checks later, so the system's number of
// a failure waits beside them: the disk that knows it (the POSIX one) notes each failure it
// returns, on the thread it runs on, and the check that raises the same code on that thread
// takes the note. A failure that the disk decides on itself is noted with 0, so that it never
// takes the number of an earlier one. Returns `code`.
IoError NoteFailure(IoError code, int system_error = 0);
// The system's number noted with this thread's last failure if that was `code`, else 0; the
// note is used up.
int TakeSystemError(IoError code);

// A checked step: raises the I/O failure for an error.
inline void Check(IoError code) {
  if (code != IoError::kNone) throw IoFailure(code, {}, TakeSystemError(code));
}
inline void Check(IoError code, const std::string& path) {
  if (code != IoError::kNone) throw IoFailure(code, path, TakeSystemError(code));
}

}  // namespace sheaf
