#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace sheaf {

// The names "#pragma enable NAME" and "#pragma disable NAME" take, in the format's own order,
// and the state each has at the start of a patch. Only old_equal_ff changes what a line means:
// a line without old bytes then expects FF under each byte it writes.
struct DirectiveName {
  std::string_view name;
  bool enabled_at_start;
};

inline constexpr std::array<DirectiveName, 5> kDirectives = {{
    {"old_equal_ff", false},
    {"undo", true},
    {"warn_no_old_on_apply", true},
    {"warn_if_new_exist_on_apply", true},
    {"warn_if_old_exist_on_undo", true},
}};
inline constexpr size_t kOldEqualFf = 0;

inline constexpr std::string_view kDirectiveWord = "pragma";
inline constexpr std::string_view kEnableWord = "enable";
inline constexpr std::string_view kDisableWord = "disable";

// The place of `name` in kDirectives.
std::optional<size_t> DirectiveIndex(std::string_view name);

}  // namespace sheaf
