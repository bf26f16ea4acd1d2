#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "disk.h"
#include "line_list.h"

namespace sheaf {

// The Russian word for "patch" that goes with `count`, in Windows-1251, with its leading space.
std::string_view PatchWordForm(int32_t count);

// "VadaZidid (N).vkp" for the count text N.
std::string MergedFileName(std::string_view count_text);

// The header's first line: ";VadaZidid содержит " + N + the word form, in Windows-1251.
std::string MergedHeaderLine(std::string_view count_text, int32_t count);

// Writes the merged patch file at `path`: the header, three ";" lines, then `body`. The file is
// written beside the target and renamed over it, so a failure (raised as the I/O failure)
// leaves no partial file and any earlier file of that name as it was.
void WriteMergedFile(Disk& disk, const std::string& path, std::string_view count_text,
                     int32_t count, const LineList& body);

}  // namespace sheaf
