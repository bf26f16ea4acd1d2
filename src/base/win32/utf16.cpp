/*
 * Converts between UTF-8 and UTF-16 with the Win32 code page calls: a first call sizes the output
 * and a second fills it.
 */
#include "base/win32/utf16.h"

#include <algorithm>
#include <climits>

#include "base/windows_api.h"

namespace sheaf {

bool Widen(std::string_view utf8, std::wstring& wide) {
  wide.clear();
  if (utf8.empty()) return true;
  // The Win32 calls take an int length, so a longer input cannot be passed to them.
  if (utf8.size() > INT_MAX) return false;
  const int size = static_cast<int>(utf8.size());
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (n <= 0) return false;
  wide.resize(static_cast<size_t>(n));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), n) == n;
}

std::string Narrow(std::wstring_view wide) {
  // Each UTF-16 unit gives at most three UTF-8 bytes, so this bound keeps the output length within
  // int.
  if (wide.empty() || wide.size() > INT_MAX / 3) return {};
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(std::max(n, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

}  // namespace sheaf
