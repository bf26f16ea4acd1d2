#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "patch/patch_lines.h"
#include "text/text_file.h"

namespace sheaf {

// How a staged copy ends after its patch's text: the marker (see kCopyMarker), and around its
// "+0" what keeps the patch's end from carrying into the patch after it in the merged file. A
// patch that leaves nothing open ends as the plain marker, byte for byte.
// The lines a copy's end adds to the marker's: before its "+0" (a "*/" closing a comment left
// open, an empty line ending a line left continued) and after it (a "#pragma" line restoring
// each directive left changed, in the format's order).
struct AddedLines {
  uint32_t before = 0;
  uint32_t after = 0;
};
struct CopyEnd {
  std::string bytes;
  AddedLines added;
};
CopyEnd CopyEndFor(const LeftOpen& left);

// What a patch's text (up to its end of text) leaves open. A text of no "/*", "#pragma" or
// '\' leaves nothing, and is not read line by line.
LeftOpen LeftOpenBy(std::string_view text);
// The same of a text file read from its start to the end of its text, in pieces, so that a
// large patch costs little memory.
LeftOpen LeftOpenBy(TextFile& file);

}  // namespace sheaf
