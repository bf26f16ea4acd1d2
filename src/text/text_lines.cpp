/*
 * Builds TextLines over the text only up to its first 0x1A, and keeps a CR-free copy of any line
 * that needs one.
 */
#include "text/text_lines.h"

#include "text/patch_format.h"

namespace sheaf {

TextLines::TextLines(std::string_view text) : rest_(text.substr(0, text.find(kEndOfText))) {}

std::string_view TextLines::WithoutCr(std::string_view text) {
  without_cr_.clear();
  for (const char c : text) {
    if (c != '\r') without_cr_ += c;
  }
  return without_cr_;
}

}  // namespace sheaf
