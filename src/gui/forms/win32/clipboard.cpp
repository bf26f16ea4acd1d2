/*
 * Reads and writes UTF-16 text on the Windows clipboard, with an empty string when the clipboard
 * cannot be opened or holds no such text.
 */
#include <cwchar>

#include "gui/forms/win32/peer.h"

namespace forms {

std::wstring ClipboardText(HWND owner) {
  std::wstring text;
  if (!OpenClipboard(owner)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
      // Copies up to the terminating NUL.
      text = wide;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

void PutOnClipboard(HWND owner, const std::wstring& text) {
  if (!OpenClipboard(owner)) return;
  EmptyClipboard();
  // One more character for the terminating NUL, which wmemcpy copies too.
  if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t))) {
    if (auto* copy = static_cast<wchar_t*>(GlobalLock(block))) {
      std::wmemcpy(copy, text.c_str(), text.size() + 1);
      GlobalUnlock(block);
      // Once SetClipboardData succeeds the system owns the block; only on failure is it freed
      // here.
      if (SetClipboardData(CF_UNICODETEXT, block) == nullptr) GlobalFree(block);
    } else {
      GlobalFree(block);
    }
  }
  CloseClipboard();
}

}  // namespace forms
