/*
 * Converts a UTF-8 path to text in the system's ANSI code page and back. A path that the code page
 * cannot hold without loss goes out as UTF-8 with the byte-order mark in front. PathFromText
 * recognises that mark and takes the rest as UTF-8; any other text is read in the code page and
 * narrowed.
 */
#include "disk/path_text.h"

#include "base/windows_api.h"
#include "disk/win32/wide_path.h"

namespace sheaf {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

}  // namespace

std::string PathAsText(std::string_view path) {
  std::wstring wide;
  // Where UTF-8 is the system's code page (a choice on Windows 10), the path is the text.
  if (GetACP() == CP_UTF8 || !Widen(path, wide) || wide.empty()) return std::string(path);
  BOOL lost = FALSE;
  const int length = static_cast<int>(wide.size());
  const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr,
                                       0, nullptr, &lost);
  // With WC_NO_BEST_FIT_CHARS, `lost` is set instead of a lookalike character quietly standing in
  // for one the code page lacks.
  if (size <= 0 || lost) return std::string(kUtf8Mark) + std::string(path);
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, text.data(), size, nullptr,
                      nullptr);
  return text;
}

std::string PathFromText(std::string_view text) {
  if (text.starts_with(kUtf8Mark)) return std::string(text.substr(kUtf8Mark.size()));
  if (GetACP() == CP_UTF8 || text.empty()) return std::string(text);
  const int length = static_cast<int>(text.size());
  const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), size);
  return Narrow(wide);
}

}  // namespace sheaf
