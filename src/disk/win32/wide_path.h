#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/win32/utf16.h"

namespace sheaf {

// The length of an absolute path's root with the backslash after it ("C:\" 3, "\\srv\share\"
// 12, "\\?\C:\" 7); 0 for a path that is not absolute.
size_t RootLength(std::wstring_view path);

// `relative` (no drive, maybe rooted at "\") taken from the absolute, normalised folder `base`:
// "." and ".." steps are walked, "/" is read as "\".
std::wstring Resolve(std::wstring_view base, std::wstring_view relative);

// Drops the closing backslashes of a path, but not a root's ("C:\").
void TrimSeparators(std::wstring& path);

// `folder` + "\" + `name`, without doubling the backslash of a root such as "C:\".
std::wstring JoinName(std::wstring_view folder, std::wstring_view name);

// An absolute, normalised path as Win32 calls take it: with "\\?\" in front ("\\?\UNC\srv\share"
// for "\\srv\share"), so that the system takes every name as it is spelled: "aux.vkp" is a file,
// not the device AUX, a trailing dot or space stays, and MAX_PATH is lifted up to 32,767
// characters. A path already in the "\\?\" or device ("\\.\") namespace passes unchanged.
std::wstring ForSystem(std::wstring path);

// A path as GetFinalPathNameByHandleW spells it, without the "\\?\" prefix where the rest is
// a drive or UNC path: the spelling GetCurrentDirectoryW and GetFullPathNameW use.
std::wstring WithoutPrefix(std::wstring_view path);

}  // namespace sheaf
