#include "merge/copy_end.h"

#include "patch/directives.h"
#include "text/patch_format.h"
#include "text/text_lines.h"

namespace sheaf {

CopyEnd CopyEndFor(const LeftOpen& left) {
  CopyEnd end;
  end.bytes = kLineEnd;
  if (left.comment_line != 0) {
    end.bytes.append(kCommentClose).append(kLineEnd);
    ++end.added.before;
  }
  if (left.continued_line != 0) {
    end.bytes += kLineEnd;
    ++end.added.before;
  }
  end.bytes.append(kMarkerLine).append(kLineEnd);
  for (size_t i = 0; i < kDirectives.size(); ++i) {
    if (left.directive_lines[i] == 0) continue;
    end.bytes.append("#")
        .append(kDirectiveWord)
        .append(" ")
        .append(kDirectives[i].enabled_at_start ? kEnableWord : kDisableWord)
        .append(" ")
        .append(kDirectives[i].name)
        .append(kLineEnd);
    ++end.added.after;
  }
  return end;
}

LeftOpen LeftOpenBy(std::string_view text) {
  if (text.find("/*") == std::string_view::npos &&
      text.find(kDirectiveWord) == std::string_view::npos &&
      text.find('\\') == std::string_view::npos) {
    return {};
  }
  PatchLineReader reader;
  TextLines split(text);
  for (std::string_view line; split.Next(line);) reader.Read(line);
  reader.EndPatch();
  return reader.left_open();
}

LeftOpen LeftOpenBy(TextFile& file) {
  PatchLineReader reader;
  while (!file.Eof()) {
    const std::string_view lines = file.ReadBufferedLines();
    if (lines.empty()) {
      file.ReadLineInPieces([&reader](std::string_view piece) { reader.Take(piece); });
      reader.End();
      continue;
    }
    TextLines split(lines);
    for (std::string_view line; split.Next(line);) reader.Read(line);
  }
  reader.EndPatch();
  return reader.left_open();
}

}  // namespace sheaf
