#include "disk/system_words.h"

namespace sheaf {

// A Windows failure keeps no number beside its code: the code is the system's own, and the
// message names it already.
std::string SystemWords(int) { return {}; }

}  // namespace sheaf
