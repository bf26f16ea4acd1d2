#pragma once

#include <string>
#include <string_view>

namespace sheaf {

// Bytes as one line of readable UTF-8: control characters and the escape character itself are
// escaped, so a script reads one name per line whatever the name holds.
std::string Shown(std::string_view bytes);

}  // namespace sheaf
