/*
 * Works out what a patch's text leaves open and the bytes that close it off at the end of its
 * staged copy. Both forms of LeftOpenBy feed lines to a PatchLineReader, call EndPatch, and return
 * its left_open record. CopyEndFor turns that record into the copy's end and counts the lines it
 * adds around the marker.
 */
#include "merge/copy_end.h"

#include "patch/directives.h"
#include "text/patch_format.h"
#include "text/text_lines.h"

namespace sheaf {

namespace {

// Whole lines, each with its line end but for a last one without.
void ReadLines(PatchLineReader& reader, std::string_view lines) {
  TextLines split(lines);
  for (std::string_view line; split.Next(line);) reader.Read(line);
}

}  // namespace

CopyEnd CopyEndFor(const LeftOpen& left) {
  CopyEnd end;
  // A line end first, so that what follows starts on a line of its own after the patch's text.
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
  // Each directive with a nonzero line adds one restoring line after the marker, in kDirectives
  // order. For example, a comment left open and two directives changed give added.before = 1 and
  // added.after = 2.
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
  // None of these substrings means nothing can be left open, so the all-zero LeftOpen is returned
  // without reading any lines.
  if (text.find("/*") == std::string_view::npos &&
      text.find(kDirectiveWord) == std::string_view::npos &&
      text.find('\\') == std::string_view::npos) {
    return {};
  }
  PatchLineReader reader;
  ReadLines(reader, text);
  reader.EndPatch();
  return reader.left_open();
}

LeftOpen LeftOpenBy(TextFile& file) {
  PatchLineReader reader;
  // Lines come through the first callback, or as pieces through Take followed by End. Either way,
  // EndPatch is called last, as in the string form.
  file.ReadAllLines([&reader](std::string_view lines) { ReadLines(reader, lines); },
                    [&reader](std::string_view piece) { reader.Take(piece); },
                    [&reader] { reader.End(); });
  reader.EndPatch();
  return reader.left_open();
}

}  // namespace sheaf
