#pragma once

#include <string>
#include <string_view>

namespace sheaf {

bool IsValidUtf8(std::string_view bytes);

// Bytes as a person should see them, in UTF-8: valid UTF-8 stays as it is, anything else is
// read as Windows-1251. For showing only; nothing shown is ever written back.
std::string DisplayUtf8(std::string_view bytes);

// Windows-1251 bytes as UTF-8 (0x98, unassigned, becomes U+0098).
std::string Cp1251ToUtf8(std::string_view bytes);

}  // namespace sheaf
