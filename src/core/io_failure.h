#pragma once

#include <exception>
#include <string>

#include "io_error.h"

namespace sheaf {

// Raised by a checked step that fails, with the path of what failed when there is one. Front
// ends word it; what() only names the kind.
class IoFailure : public std::exception {
 public:
  explicit IoFailure(IoError code, std::string path = {}) : code_(code), path_(std::move(path)) {}
  IoError code() const { return code_; }
  const std::string& path() const { return path_; }
  const char* what() const noexcept override { return "I/O failure"; }

 private:
  IoError code_;
  std::string path_;
};

// A checked step: raises the I/O failure for an error.
inline void Check(IoError code) {
  if (code != IoError::kNone) throw IoFailure(code);
}
inline void Check(IoError code, const std::string& path) {
  if (code != IoError::kNone) throw IoFailure(code, path);
}

}  // namespace sheaf
