#pragma once

#include <string>
#include <string_view>

namespace sheaf {

// The lines of a text held in memory, by the program's line rules, which everything that reads
// lines follows (TextFile, the check, the staged copies): a line ends at LF or CR LF, which is
// not part of it; every other CR is dropped; the byte 0x1A ends the text; and a last line
// without a line end is still a line.
class TextLines {
 public:
  explicit TextLines(std::string_view text);

  // The next line, valid until the next call; false past the last line. Inline, as a check
  // takes lines by the hundred million.
  bool Next(std::string_view& line) {
    if (rest_.empty()) return false;
    // An empty line needs no search.
    const size_t lf = rest_[0] == '\n'                                           ? 0
                      : rest_.size() > 1 && rest_[0] == '\r' && rest_[1] == '\n' ? 1
                                                                                 : rest_.find('\n');
    std::string_view text = rest_.substr(0, lf);
    rest_.remove_prefix(lf == std::string_view::npos ? rest_.size() : lf + 1);
    // The CR of a CR LF, and a CR last in the text, would be dropped alike.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    line = text.find('\r') == std::string_view::npos ? text : WithoutCr(text);
    return true;
  }

 private:
  // `text` with every CR dropped, held until the next line.
  std::string_view WithoutCr(std::string_view text);

  std::string_view rest_;
  std::string without_cr_;  // a line that held a CR besides its line end
};

}  // namespace sheaf
