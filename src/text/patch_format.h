#pragma once

#include <string_view>

namespace sheaf {

// The name pattern of a patch file.
inline constexpr std::string_view kPatchPattern = "*.vkp";

// The byte that ends a patch's text: what follows it is never read.
inline constexpr char kEndOfText = 0x1A;

// What each staged copy of a patch ends with, after its text: an empty line and "+0", each with
// its CR LF, as a text file writes them.
inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr std::string_view kMarkerLine = "+0";
inline constexpr std::string_view kCopyMarker = "\r\n+0\r\n";
static_assert(kCopyMarker.substr(0, 2) == kLineEnd && kCopyMarker.substr(2, 2) == kMarkerLine);

// What closes a block comment.
inline constexpr std::string_view kCommentClose = "*/";

}  // namespace sheaf
