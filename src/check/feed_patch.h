#pragma once

#include <string_view>

#include "check/patch_check.h"
#include "text/text_file.h"

namespace sheaf {

// Feeds `checker` the patch `name` from `file`, open for reading, up to the end of its text: each
// line in the pieces the file reads it in, so that memory stays small however long a line is.
// A failed read raises its I/O failure.
void FeedPatch(TextFile& file, std::string_view name, PatchChecker& checker);

}  // namespace sheaf
