#pragma once

#include <stdexcept>
#include <string>

namespace sheaf {

// The message for an error code, without the closing full stop.
std::string ErrorMessage(int code);

// Raised by a checked step that fails; what() is the message followed by ".".
class IoFailure : public std::runtime_error {
 public:
  explicit IoFailure(int code);
  int code() const { return code_; }

 private:
  int code_;
};

// A checked step: raises the I/O failure for a non-zero code.
inline void Check(int code) {
  if (code != 0) throw IoFailure(code);
}

}  // namespace sheaf
