#pragma once

#include <string>
#include <string_view>

namespace sheaf {

// The engine's UTF-8 bytes as UTF-16; false when they are not UTF-8.
bool Widen(std::string_view utf8, std::wstring& wide);
// A name from the system as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view wide);

}  // namespace sheaf
