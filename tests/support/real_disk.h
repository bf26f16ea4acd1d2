#pragma once

#include "disk/system_disk.h"

namespace sheaf::test_support {

// The system's own disk layer, which the engine's tests run against on each platform.
using RealDisk = SystemDisk;

}  // namespace sheaf::test_support
