/*
 * Looks up a directive name's index in kDirectives by exact match.
 */
#include "patch/directives.h"

namespace sheaf {

std::optional<size_t> DirectiveIndex(std::string_view name) {
  for (size_t i = 0; i < kDirectives.size(); ++i) {
    if (kDirectives[i].name == name) return i;
  }
  return std::nullopt;
}

}  // namespace sheaf
