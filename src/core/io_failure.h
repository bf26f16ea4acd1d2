#pragma once

#include <stdexcept>
#include <string>

namespace sheaf {

// The message for an error code, without the closing full stop.
std::string ErrorMessage(int code);

// Raised by a checked step that fails; what() is the message followed by ".". The path of
// what failed, when there is one, is kept beside it for front ends that name it.
class IoFailure : public std::runtime_error {
 public:
  explicit IoFailure(int code, std::string path = {});
  int code() const { return code_; }
  const std::string& path() const { return path_; }

 private:
  int code_;
  std::string path_;
};

// A checked step: raises the I/O failure for a non-zero code.
inline void Check(int code) {
  if (code != 0) throw IoFailure(code);
}
inline void Check(int code, const std::string& path) {
  if (code != 0) throw IoFailure(code, path);
}

}  // namespace sheaf
