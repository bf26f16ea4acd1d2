#pragma once

#include "base/windows_api.h"

namespace forms {

// Windows 7 and 8 have not the per-monitor calls: they are looked up, never imported.
template <class Function>
Function* User32Function(const char* name) {
  return reinterpret_cast<Function*>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

// The DPI the program's places and sizes are given at.
constexpr UINT kDesignDpi = 96;

// The DPI of the screen as the system started.
UINT SystemDpi();

// The window's DPI: its monitor's where the system scales per monitor (Windows 10 1607 on),
// else the system's.
UINT DpiOf(HWND window);

// 96-dpi pixels at `dpi`.
int Scaled(int pixels, UINT dpi);
RECT Scaled(const RECT& rect, UINT dpi);
// A font's 96-dpi height at `dpi`, rounded toward zero: a font rounded up grows its captions
// past the places scaled for them.
int ScaledFontHeight(int height, UINT dpi);

// The outer size of a window of `style` whose client area is `width` × `height` at `dpi`.
SIZE OuterSize(int width, int height, DWORD style, DWORD ex_style, UINT dpi);

}  // namespace forms
