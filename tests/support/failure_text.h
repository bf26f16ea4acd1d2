#pragma once

#include <string>
#include <string_view>

namespace sheaf::test_support {

// A failure's message as the command line prints it: on Linux with the system's own words for
// the errno behind it in brackets before the full stop, elsewhere as it is.
inline std::string CliFailure(std::string_view message, [[maybe_unused]] std::string_view words) {
#ifdef _WIN32
  return std::string(message);
#else
  std::string text(message.substr(0, message.size() - 1));
  return text + " (" + std::string(words) + ").";
#endif
}

}  // namespace sheaf::test_support
