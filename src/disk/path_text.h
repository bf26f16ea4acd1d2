#pragma once

#include <string>
#include <string_view>

namespace sheaf {

// A path (in the disk's encoding) as the program's saved text files hold it, and back. On
// Windows such a file is in the system's ANSI code page, as the program always wrote it; a path
// that code page cannot hold is written as UTF-8 after a byte-order mark, so it is never saved
// as "?", and read back whole. On POSIX the path's bytes are the text.
std::string PathAsText(std::string_view path);
std::string PathFromText(std::string_view text);

}  // namespace sheaf
