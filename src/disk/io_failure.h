#pragma once

#include <exception>
#include <string>

#include "disk/io_error.h"

namespace sheaf {

// How a failure travels, one way:
// - the disk (Disk, Folder, File) returns an IoError and raises nothing;
// - every step above it (text files, the walk, the staging, the merged file, the check) raises
//   the failure at once as an IoFailure, naming what failed;
// - the engine's entry points for the front ends (a build, a check) catch it and return it in
//   their result, with what they did up to then;
// - a front end words what it is given, and words what a step it calls itself raises (the
//   window's saved path); it never raises a failure again.
// Running out of memory is std::bad_alloc on the way, and kNotEnoughMemory in a result.

// A failure, with the path of what failed when there is one and the system's own error number
// behind the code (errno on POSIX; 0 when there is none). Front ends word it; what() only names
// the kind.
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

// A disk returns codes, so the system's number of a failure waits beside them: the disk that
// knows it (the POSIX one) notes each failure it returns, on the thread it runs on, and
// ThrowIfFailed for the same code on that thread takes the note. A failure that the disk decides
// on itself is noted with 0, so that it never takes the number of an earlier one. Returns `code`.
IoError NoteFailure(IoError code, int system_error = 0);
// The system's number noted with this thread's last failure if that was `code`, else 0; the
// note is used up.
int TakeSystemError(IoError code);

// Where a disk's code turns into a raised failure, naming `path`.
inline void ThrowIfFailed(IoError code, const std::string& path = {}) {
  if (code != IoError::kNone) throw IoFailure(code, path, TakeSystemError(code));
}

}  // namespace sheaf
