#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/windows_api.h"
#include "disk/names.h"
#include "disk/program_folders.h"
#include "disk/win32/wide_path.h"
#include "merged_bytes.h"
#include "text/text_lines.h"
#include "win32/files.h"

namespace sheaf::test_support {

inline std::wstring WideOf(const std::string& utf8) {
  std::wstring wide;
  Widen(utf8, wide);
  return wide;
}

// The bytes of the merged file of `patches` (name, bytes): in listing order, the lines of each
// one with its marker, by the line rules, each with CR LF.
inline std::string MergedOf(std::vector<std::pair<std::string, std::string>> patches) {
  std::sort(patches.begin(), patches.end(),
            [](const auto& a, const auto& b) { return ListingBefore(a.first, b.first); });
  std::string bytes = MergedBytes(static_cast<int>(patches.size()), {});
  for (const auto& [name, text] : patches) {
    // The staged copy, marked; the lines read from it hold on to it.
    const std::string marked = text + "\r\n+0\r\n";
    TextLines lines(marked);
    for (std::string_view line; lines.Next(line);) bytes.append(line).append("\r\n");
  }
  return bytes;
}

// The samples in the Patches folder of `folder`: by default those the build placed in its own
// program folder, as the Linux build places them.
inline std::vector<std::pair<std::string, std::string>> Samples(
    const std::string& folder = RunningProgramFolders().program) {
  const std::wstring patches = WideOf(folder + "Patches");
  std::vector<std::pair<std::string, std::string>> samples;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(JoinName(patches, L"*.vkp").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return samples;
  do {
    samples.emplace_back(Narrow(data.cFileName), FileBytes(JoinName(patches, data.cFileName)));
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return samples;
}

}  // namespace sheaf::test_support
