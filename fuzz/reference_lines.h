#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sheaf::fuzzing {

// The text-line rules read byte by byte, as plainly as they are stated: a line ends at LF or
// at CR LF, which is not part of it; a CR not followed by LF is dropped; 0x1A ends the text;
// a last line without a line end is still a line.
std::vector<std::string> ReferenceLines(std::string_view bytes);

}  // namespace sheaf::fuzzing
