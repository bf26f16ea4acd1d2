/*
 * Path arithmetic on UTF-16 Windows paths. RootLength measures the root of a drive, UNC or "\\?\"
 * path, and Resolve and TrimSeparators never cut into that root. ForSystem and WithoutPrefix add
 * and remove the "\\?\" prefix.
 */
#include "disk/win32/wide_path.h"

#include <algorithm>

#include "base/windows_api.h"

namespace sheaf {

namespace {

constexpr std::wstring_view kPrefix = L"\\\\?\\";
constexpr std::wstring_view kUncPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsDriveRoot(std::wstring_view path) {
  return path.size() >= 3 && path[1] == L':' && IsSeparator(path[2]) &&
         ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}

// "srv\share\" after the two leading backslashes of a UNC path: its length.
size_t ServerShareLength(std::wstring_view rest) {
  size_t end = 0;
  // Counts two parts, server then share, each with its separator: "srv\share\x" gives 10; a path
  // that stops early gives what is there, so "srv" gives 3.
  for (int part = 0; part < 2 && end < rest.size(); ++part) {
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    if (end < rest.size()) ++end;
  }
  return end;
}

}  // namespace

size_t RootLength(std::wstring_view path) {
  if (path.starts_with(kUncPrefix)) {
    return kUncPrefix.size() + ServerShareLength(path.substr(kUncPrefix.size()));
  }
  if (path.starts_with(kPrefix)) {
    const std::wstring_view rest = path.substr(kPrefix.size());
    // After "\\?\" a drive root counts 3 and anything else is read as server and share, so
    // "\\?\C:\" gives 4 + 3 = 7.
    return kPrefix.size() + (IsDriveRoot(rest) ? 3 : ServerShareLength(rest));
  }
  if (IsDriveRoot(path)) return 3;
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    return 2 + ServerShareLength(path.substr(2));
  }
  return 0;
}

std::wstring Resolve(std::wstring_view base, std::wstring_view relative) {
  const size_t root = RootLength(base);
  std::wstring result(base);
  // A relative path that begins with a separator starts again from the root of `base`.
  if (!relative.empty() && IsSeparator(relative[0])) result.resize(root);
  size_t begin = 0;
  // The `<=` takes the last step too, whether it follows the final separator or stands alone; the
  // empty steps that doubled or trailing separators leave are skipped.
  while (begin <= relative.size()) {
    size_t end = begin;
    while (end < relative.size() && !IsSeparator(relative[end])) ++end;
    const std::wstring_view step = relative.substr(begin, end - begin);
    if (step == L"..") {
      const size_t cut = result.find_last_of(L'\\');
      // ".." never climbs above the root: from "C:\a" the cut at 2 is raised to 3, leaving "C:\".
      result.resize(std::max(cut == std::wstring::npos ? 0 : cut, root));
    } else if (!step.empty() && step != L".") {
      if (result.empty() || result.back() != L'\\') result += L'\\';
      result += step;
    }
    begin = end + 1;
  }
  return result;
}

void TrimSeparators(std::wstring& path) {
  const size_t root = RootLength(path);
  while (path.size() > root && IsSeparator(path.back())) path.pop_back();
}

std::wstring JoinName(std::wstring_view folder, std::wstring_view name) {
  std::wstring path(folder);
  if (!path.empty() && !IsSeparator(path.back())) path += L'\\';
  path += name;
  return path;
}

std::wstring ForSystem(std::wstring path) {
  if (path.starts_with(kPrefix) || path.starts_with(kDevicePrefix)) return path;
  if (path.starts_with(L"\\\\")) return std::wstring(kUncPrefix) + path.substr(2);
  return std::wstring(kPrefix) + path;
}

std::wstring WithoutPrefix(std::wstring_view path) {
  if (path.starts_with(kUncPrefix)) return L"\\\\" + std::wstring(path.substr(kUncPrefix.size()));
  // Only a drive path loses the prefix; any other "\\?\" path is returned as it is.
  if (path.starts_with(kPrefix) && IsDriveRoot(path.substr(kPrefix.size()))) {
    return std::wstring(path.substr(kPrefix.size()));
  }
  return std::wstring(path);
}

}  // namespace sheaf
