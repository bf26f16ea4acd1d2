/*
 * Splits the bytes before the first 0x1A into lines, as the model that the text-file checks
 * compare against.
 */
#include "reference_lines.h"

namespace sheaf::fuzzing {

std::vector<std::string> ReferenceLines(std::string_view bytes) {
  const std::string_view text = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> lines;
  std::string line;
  bool in_line = false;  // bytes read since the last line end, dropped CRs included
  for (size_t i = 0; i < text.size(); ++i) {
    in_line = true;
    const bool line_end =
        text[i] == '\n' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
    if (line_end) {
      // Skipping the LF makes CR LF end one line, not two.
      if (text[i] == '\r') ++i;
      lines.push_back(line);
      line.clear();
      in_line = false;
    } else if (text[i] != '\r') {
      line += text[i];
    }
  }
  // Dropped CRs alone still make a line: "\r" gives one empty line.
  if (in_line) lines.push_back(line);
  return lines;
}

}  // namespace sheaf::fuzzing
