#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/win32/utf16.h"
#include "base/windows_api.h"
#include "disk/program_folders.h"
#include "win32/files.h"

namespace sheaf::test_support {

// The lock_holder program beside this one, holding the lock of `path` until its input ends.
class LockHolder {
 public:
  explicit LockHolder(const std::wstring& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE child_in = nullptr, child_out = nullptr;
    if (!CreatePipe(&child_in, &input_, &inherit, 0) ||
        !CreatePipe(&output_, &child_out, &inherit, 0)) {
      ADD_FAILURE() << "CreatePipe: " << GetLastError();
      return;
    }
    SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
    std::wstring program;
    Widen(RunningProgramFolders().program + "lock_holder.exe", program);
    process_ = StartProcess(program, L"\"" + path + L"\"", child_in, child_out);
    CloseHandle(child_in);
    CloseHandle(child_out);
  }
  ~LockHolder() {
    Release();
    if (output_) CloseHandle(output_);
    if (process_) {
      WaitForSingleObject(process_, INFINITE);
      CloseHandle(process_);
    }
  }

  // The holder's first line: "locked", or the error it met.
  std::string FirstLine() {
    std::string line;
    char c;
    DWORD got = 0;
    while (ReadFile(output_, &c, 1, &got, nullptr) && got == 1 && c != '\n') line += c;
    if (line.ends_with('\r')) line.pop_back();
    return line;
  }
  // Ends the holder's input: it lets go of the lock and exits.
  void Release() {
    if (input_) CloseHandle(std::exchange(input_, nullptr));
  }
  void Kill() {
    TerminateProcess(process_, 9);
    WaitForSingleObject(process_, INFINITE);
  }
  DWORD ExitCode() {
    WaitForSingleObject(process_, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
  }

 private:
  HANDLE input_ = nullptr;
  HANDLE output_ = nullptr;
  HANDLE process_ = nullptr;
};

}  // namespace sheaf::test_support
