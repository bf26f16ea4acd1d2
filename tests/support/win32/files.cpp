/*
 * Win32 test helpers that pass every path through ForSystem before the system call. They write,
 * read, start processes and remove trees without going through the disk layer under test.
 */
#include "win32/files.h"

#include <gtest/gtest.h>

#include "base/windows_api.h"
#include "disk/win32/wide_path.h"

namespace sheaf::test_support {

void PutFile(const std::wstring& path, std::string_view bytes) {
  HANDLE file = CreateFileW(ForSystem(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << "error " << GetLastError();
  DWORD written = 0;
  const BOOL ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  // The handle is closed before the write is checked, so a failed assertion leaves no file open.
  CloseHandle(file);
  ASSERT_TRUE(ok && written == bytes.size());
}

std::string FileBytes(const std::wstring& path) {
  HANDLE file = CreateFileW(ForSystem(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot open, error " << GetLastError();
    return {};
  }
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

void* StartProcess(const std::wstring& program, const std::wstring& arguments, void* in, void* out,
                   void* err) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err != nullptr ? err : GetStdHandle(STD_ERROR_HANDLE);
  // CreateProcessW hands this command line to the child as it is, so it starts with the quoted
  // program name the child sees as its first argument; the buffer passed must be writable, hence
  // command.data().
  std::wstring command = L"\"" + program + L"\" " + arguments;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    ADD_FAILURE() << "CreateProcessW: " << GetLastError();
    return nullptr;
  }
  // Only the process handle is returned, and the caller closes it.
  CloseHandle(process.hThread);
  return process.hProcess;
}

void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(ForSystem(JoinName(folder, L"*")).c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = JoinName(folder, name);
      // Reparse points, which mark links and junctions, are never recursed into: removing one with
      // RemoveDirectoryW or DeleteFileW takes only the name.
      const bool real_folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                               !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
      if (real_folder) {
        RemoveTree(path);
      } else {
        // Clearing the attributes first lets a read-only entry be deleted.
        SetFileAttributesW(ForSystem(path).c_str(), FILE_ATTRIBUTE_NORMAL);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveDirectoryW(ForSystem(path).c_str());
        } else {
          DeleteFileW(ForSystem(path).c_str());
        }
      }
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  SetFileAttributesW(ForSystem(folder).c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryW(ForSystem(folder).c_str());
}

}  // namespace sheaf::test_support
