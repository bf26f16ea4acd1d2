#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/line_list.h"
#include "disk/disk.h"
#include "disk/io_failure.h"
#include "text/text_file.h"

namespace sheaf {

// The Russian word for "patch" that goes with `count`, in Windows-1251, with its leading space.
std::string_view PatchWordForm(int32_t count);

// "VadaZidid (N).vkp" for the count text N.
std::string MergedFileName(std::string_view count_text);

// The header's first line: ";VadaZidid содержит " + N + the word form, in Windows-1251.
std::string MergedHeaderLine(std::string_view count_text, int32_t count);

// Writes the merged patch file at `path`: the header, three ";" lines, then `body`. The file is
// written beside the target and renamed over it, so a failure (raised as the I/O failure)
// leaves no partial file and any earlier file of that name as it was. Returns the failure to
// confirm the file on disk once it is in place (see ReplaceTextFile).
[[nodiscard]] std::optional<IoFailure> WriteMergedFile(Disk& disk, const std::string& path,
                                                       std::string_view count_text, int32_t count,
                                                       const LineList& body);
// The same with a body that `write_body` writes after the header.
[[nodiscard]] std::optional<IoFailure> WriteMergedFile(
    Disk& disk, const std::string& path, std::string_view count_text, int32_t count,
    const std::function<void(TextFile&)>& write_body);

// Deletes what builds that were killed left of their merged files in `program_folder`: the
// regular files that a merged file was being written through. Deleting is not looked at.
void RemoveStaleMergedFiles(Disk& disk, const std::string& program_folder);

}  // namespace sheaf
