/*
 * Builds the shown line from the text DisplayUtf8 gives, one byte at a time: newline, CR and tab
 * get their short escapes, backslash is doubled unless it is the separator, and other control
 * bytes and DEL become \x escapes.
 */
#include "shown.h"

#include "disk.h"
#include "display_text.h"

namespace sheaf {

std::string Shown(std::string_view bytes) {
  // Where the backslash separates folders it is never part of a name.
  constexpr bool kEscapeBackslash = kSeparator != "\\";
  std::string shown;
  for (const char c : DisplayUtf8(bytes)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\\' && kEscapeBackslash) {
      shown += "\\\\";
    } else if (byte < 0x20 || byte == 0x7F) {
      // Two uppercase hex digits, high nibble first: byte 0x1B becomes \x1B.
      constexpr char kHex[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace sheaf
