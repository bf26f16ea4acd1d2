#include "text/text_lines.h"

#include "text/patch_format.h"

namespace sheaf {

TextLines::TextLines(std::string_view text) : rest_(text.substr(0, text.find(kEndOfText))) {}

bool TextLines::Next(std::string_view& line) {
  if (rest_.empty()) return false;
  const size_t lf = rest_.find('\n');
  std::string_view text = rest_.substr(0, lf);
  rest_.remove_prefix(lf == std::string_view::npos ? rest_.size() : lf + 1);
  // The CR of a CR LF, and a CR last in the text, would be dropped alike.
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (text.find('\r') == std::string_view::npos) {
    line = text;
    return true;
  }
  without_cr_.clear();
  for (const char c : text) {
    if (c != '\r') without_cr_ += c;
  }
  line = without_cr_;
  return true;
}

}  // namespace sheaf
