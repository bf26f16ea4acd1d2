/*
 * Converts the program's 96-dpi places and sizes to the DPI a window is shown at. DpiOf asks the
 * per-monitor call when user32 has it and otherwise falls back to SystemDpi. Scaled and OuterSize
 * take that DPI, and OuterSize grows a scaled client size by the window's frame.
 */
#include "gui/forms/win32/dpi.h"

namespace forms {

UINT SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  // A screen DC that answers 0 or less leaves the design DPI, so every scaling is then one to one.
  return dpi > 0 ? static_cast<UINT>(dpi) : kDesignDpi;
}

UINT DpiOf(HWND window) {
  static auto* const for_window = User32Function<UINT WINAPI(HWND)>("GetDpiForWindow");
  if (for_window != nullptr && window != nullptr) {
    if (const UINT dpi = for_window(window); dpi != 0) return dpi;
  }
  return SystemDpi();
}

// MulDiv rounds to the nearest pixel: 10 at 144 dpi gives 15, and 7 at 120 dpi gives 8.75, so 9.
int Scaled(int pixels, UINT dpi) { return MulDiv(pixels, static_cast<int>(dpi), kDesignDpi); }

RECT Scaled(const RECT& rect, UINT dpi) {
  return {Scaled(rect.left, dpi), Scaled(rect.top, dpi), Scaled(rect.right, dpi),
          Scaled(rect.bottom, dpi)};
}

int ScaledFontHeight(int height, UINT dpi) {
  return height * static_cast<int>(dpi) / static_cast<int>(kDesignDpi);
}

SIZE OuterSize(int width, int height, DWORD style, DWORD ex_style, UINT dpi) {
  static auto* const adjust =
      User32Function<BOOL WINAPI(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
  RECT rect = {0, 0, Scaled(width, dpi), Scaled(height, dpi)};
  // Without the per-DPI call, or where it fails, the frame is added at the system's metrics, while
  // the client part stays scaled to `dpi`.
  if (adjust == nullptr || !adjust(&rect, style, FALSE, ex_style, dpi)) {
    AdjustWindowRectEx(&rect, style, FALSE, ex_style);
  }
  return {rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace forms
