/*
 * Finds the running executable's folder on Windows, doubling the buffer until GetModuleFileNameW
 * fits the whole path, then cutting after the last backslash or colon.
 */
#include "disk/program_folders.h"

#include "base/windows_api.h"
#include "disk/win32/wide_path.h"

namespace sheaf {

ProgramFolders RunningProgramFolders() {
  std::wstring exe(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    const bool fits = n < exe.size();
    exe.resize(fits ? n : exe.size() * 2);
    if (fits) break;
  }
  const size_t cut = exe.find_last_of(L"\\:");
  return {.program = cut == std::wstring::npos ? std::string() : Narrow(exe.substr(0, cut + 1))};
}

}  // namespace sheaf
