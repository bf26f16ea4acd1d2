#pragma once

#include <string>

#include "base/windows_api.h"

namespace forms {

// Whether a font face of that name is installed.
bool FaceInstalled(const std::wstring& face);

// The system's message font at `dpi`.
LOGFONTW MessageFont(UINT dpi);

}  // namespace forms
