#pragma once

#include <cstdint>

namespace sheaf {

// The largest patch a build or a check holds whole in memory: a larger one is taken from where
// it is, so that memory stays small whatever a patch holds.
inline constexpr uint64_t kLargestHeldPatch = uint64_t(1) << 20;

}  // namespace sheaf
