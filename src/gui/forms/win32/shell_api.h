#pragma once

#include "base/windows_api.h"
// The common controls and the shell, which build on <windows.h>.
#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>
#include <shlwapi.h>
