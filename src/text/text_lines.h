#pragma once

#include <string>
#include <string_view>

namespace sheaf {

// The lines of a text held in memory, by the line rules TextFile reads with: a line ends at LF
// or CR LF, every other CR is dropped, the byte 0x1A ends the text, and a last line without a
// line end is still a line.
class TextLines {
 public:
  explicit TextLines(std::string_view text);

  // The next line, valid until the next call; false past the last line.
  bool Next(std::string_view& line);

 private:
  std::string_view rest_;
  std::string without_cr_;  // a line that held a CR besides its line end
};

}  // namespace sheaf
