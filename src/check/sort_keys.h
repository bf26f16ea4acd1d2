#pragma once

#include <cstdint>

#include "base/large_allocator.h"

namespace sheaf {

// Keys of a value over an index, by the million: mapped large, as small pages would each fault.
using Keys = LargeVector<uint64_t>;

// Sorts keys by their high 32 bits, keeping the order of keys whose high bits are equal: three
// passes of 11 bits each, where a comparison sort would compare log n times a key. Takes as
// many keys again while it runs.
void SortByHighHalf(Keys& keys);

}  // namespace sheaf
