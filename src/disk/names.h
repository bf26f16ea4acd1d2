#pragma once

#include <string_view>

namespace sheaf {

// Directory-search pattern match: '*' and '?' wildcards, ASCII letters compared without
// regard to case; "*.*" matches every name, as on Windows.
bool MatchesPattern(std::string_view pattern, std::string_view name);

// The order listings are returned in: bytes with ASCII letters folded to upper case, as NTFS
// orders names; names equal that way by their plain bytes.
bool ListingBefore(std::string_view a, std::string_view b);

char FoldCase(char c);

}  // namespace sheaf
