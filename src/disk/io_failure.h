#pragma once

#include <exception>
#include <string>

#include "disk/io_error.h"

namespace sheaf {

// How a failure travels, one way:
// - the disk (Disk, Folder, File) returns an IoStatus, the code with the system's number, and
//   raises nothing;
// - every step above it (text files, the walk, the staging, the merged file, the check) raises
//   the failure at once as an IoFailure, naming what failed;
// - the engine's entry points for the front ends (a build, a check) catch it and return it in
//   their result, with what they did up to then;
// - a front end words what it is given, and words what a step it calls itself raises (the
//   window's saved path); it never raises a failure again.
// Running out of memory is std::bad_alloc on the way, and kNotEnoughMemory in a result.

// A failure, with the path of what failed when there is one. Front ends word it; what() only
// names the kind.
class IoFailure : public std::exception {
 public:
  explicit IoFailure(IoStatus status, std::string path = {})
      : status_(status), path_(std::move(path)) {}
  IoStatus status() const { return status_; }
  IoError code() const { return status_.code(); }
  // The system's own number behind the code (IoStatus::system_error).
  int system_error() const { return status_.system_error(); }
  const std::string& path() const { return path_; }
  const char* what() const noexcept override { return "I/O failure"; }

 private:
  IoStatus status_;
  std::string path_;
};

// Where a disk's status turns into a raised failure, naming `path`.
inline void ThrowIfFailed(IoStatus status, const std::string& path = {}) {
  if (status != IoError::kNone) throw IoFailure(status, path);
}

}  // namespace sheaf
