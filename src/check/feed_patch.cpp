#include "check/feed_patch.h"

#include <functional>

namespace sheaf {

void FeedPatch(TextFile& file, std::string_view name, PatchChecker& checker) {
  checker.BeginPatch(name);
  const std::function<void(std::string_view)> take = [&checker](std::string_view piece) {
    checker.AddPiece(piece);
  };
  while (!file.Eof()) {
    file.ReadLineInPieces(take);
    checker.EndLine();
  }
}

}  // namespace sheaf
