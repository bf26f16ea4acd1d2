#include "check/feed_patch.h"

#include <functional>

namespace sheaf {

void FeedPatch(TextFile& file, std::string_view name, PatchChecker& checker) {
  checker.BeginPatch(name);
  const std::function<void(std::string_view)> take = [&checker](std::string_view piece) {
    checker.AddPiece(piece);
  };
  while (!file.Eof()) {
    // The lines that lie whole in the buffer go as they are, one across reads in its pieces.
    const std::string_view lines = file.ReadBufferedLines();
    if (lines.empty()) {
      file.ReadLineInPieces(take);
      checker.EndLine();
      continue;
    }
    checker.AddLines(lines);
  }
}

}  // namespace sheaf
