/*
 * Both directions copy the bytes unchanged, so path and text are identical.
 */
#include "disk/path_text.h"

namespace sheaf {

std::string PathAsText(std::string_view path) { return std::string(path); }

std::string PathFromText(std::string_view text) { return std::string(text); }

}  // namespace sheaf
