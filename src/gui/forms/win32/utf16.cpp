#include "base/win32/utf16.h"

#include <vector>

#include "base/display_text.h"
#include "gui/forms/win32/peer.h"

namespace forms {

std::wstring Wide(std::string_view utf8) {
  std::wstring wide;
  // The layer is given UTF-8; anything else is shown by the display rule rather than lost.
  if (!sheaf::Widen(utf8, wide)) sheaf::Widen(sheaf::ShownUtf8(utf8), wide);
  return wide;
}

std::string Utf8(std::wstring_view wide) { return sheaf::Narrow(wide); }

std::wstring ShownWide(std::string_view bytes) { return Wide(sheaf::ShownUtf8(bytes)); }

std::string WindowText(HWND window) {
  std::vector<wchar_t> text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1);
  const int length = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  return Utf8(std::wstring_view(text.data(), static_cast<size_t>(length)));
}

}  // namespace forms
