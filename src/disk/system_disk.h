#pragma once

// The disk layer of the system built for.
#ifdef _WIN32
#include "disk/win32/win32_disk.h"
#else
#include "disk/posix/posix_disk.h"
#endif

namespace sheaf {

#ifdef _WIN32
using SystemDisk = Win32Disk;
#else
using SystemDisk = PosixDisk;
#endif

}  // namespace sheaf
