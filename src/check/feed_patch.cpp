/*
 * Begins the patch in the checker, then passes on the file's lines, line pieces and line ends as
 * read.
 */
#include "check/feed_patch.h"

namespace sheaf {

void FeedPatch(TextFile& file, std::string_view name, PatchChecker& checker) {
  checker.BeginPatch(name);
  file.ReadAllLines([&checker](std::string_view lines) { checker.AddLines(lines); },
                    [&checker](std::string_view piece) { checker.AddPiece(piece); },
                    [&checker] { checker.EndLine(); });
}

}  // namespace sheaf
