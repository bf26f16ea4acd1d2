#pragma once

// The system's own disk layer, which the engine's tests run against on each platform.
#ifdef _WIN32
#include "win32_disk.h"
#else
#include "posix_disk.h"
#endif

namespace sheaf::testing {

#ifdef _WIN32
using RealDisk = Win32Disk;
#else
using RealDisk = PosixDisk;
#endif

}  // namespace sheaf::testing
