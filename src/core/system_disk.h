#pragma once

// The disk layer of the system built for.
#ifdef _WIN32
#include "win32_disk.h"
#else
#include "posix_disk.h"
#endif

namespace sheaf {

#ifdef _WIN32
using SystemDisk = Win32Disk;
#else
using SystemDisk = PosixDisk;
#endif

}  // namespace sheaf
