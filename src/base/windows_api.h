#pragma once

// <windows.h> for the Win32 layer and its tests. Its DeleteFile macro is undone: it would rename
// the Disk and Folder methods of that name; the layer calls DeleteFileW by name.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#undef DeleteFile
