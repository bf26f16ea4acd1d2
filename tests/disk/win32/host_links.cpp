/*
 * Makes symbolic links for the link tests and swaps a folder for a link to another folder, over
 * and over. Under Wine, which UnderWine detects by Wine's version export in ntdll, both jobs go to
 * host_link.sh, run by the Linux host's /bin/sh; Wine's wine_get_unix_file_name turns each Windows
 * path into a Linux one first. Elsewhere CreateSymbolicLinkW makes the link and a std::jthread
 * does the swapping. The script reports through files: RunScript waits for a status to appear in a
 * fresh "done" file, and a LinkSwapper stops its script by creating its "stop" file and then
 * waiting for "done" to fill.
 */
#include "host_links.h"

#include <gtest/gtest.h>

#include "base/windows_api.h"
#include "disk/win32/wide_path.h"
#include "win32/files.h"

namespace sheaf::test_support {

namespace {

constexpr DWORD kLinkToFolder = 0x1;      // SYMBOLIC_LINK_FLAG_DIRECTORY
constexpr DWORD kWithoutPrivilege = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
// 3000 steps of 10 ms give the host's shell up to 30 seconds, both in RunScript and in the
// destructor.
constexpr int kWaitSteps = 3000;          // of 10 ms

// The Linux path of a Windows path, as Wine maps it.
std::wstring UnixPath(const std::wstring& path) {
  using UnixName = char*(CDECL*)(const wchar_t*);
  // The export is looked up at run time, so the same binary also runs on Windows; there the lookup
  // finds nothing and UnixPath returns an empty string.
  const auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* name = unix_name != nullptr ? unix_name(path.c_str()) : nullptr;
  if (name == nullptr) return {};
  std::wstring wide;
  Widen(name, wide);
  // The name is freed from the process heap with HeapFree once it has been widened.
  HeapFree(GetProcessHeap(), 0, name);
  return wide;
}

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

// A name in the temporary folder that nothing holds.
std::wstring FreshName(const wchar_t* what) {
  // The count keeps two names asked for in one process apart; the process id keeps names of test
  // processes running at once apart.
  static unsigned count = 0;
  wchar_t buffer[MAX_PATH + 1];
  // GetTempPathW returns the number of characters it wrote, and the path ends in a backslash, so
  // the names are appended directly.
  const std::wstring temp(buffer, GetTempPathW(MAX_PATH + 1, buffer));
  return temp + L"sheafwright-" + what + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(++count);
}

// Runs host_link.sh with `arguments` (Linux paths, quoted) and `done` last; its status, once it
// has written it, or -1.
int RunScript(const std::wstring& arguments, const std::wstring& done, bool wait) {
  std::wstring script;
  Widen(SHEAF_HOST_LINK_SCRIPT, script);
  std::wstring command =
      L"/bin/sh " + Quoted(script) + L" " + arguments + L" " + Quoted(UnixPath(done));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    ADD_FAILURE() << "cannot start the host's shell: " << GetLastError();
    return -1;
  }
  // Wine's handles of a Linux process can be neither waited on nor asked for an exit code.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Without waiting, 0 only means the shell was started; a LinkSwapper waits for `done` later, in
  // its destructor.
  if (!wait) return 0;
  for (int step = 0; step < kWaitSteps; ++step) {
    if (GetFileAttributesW(done.c_str()) != INVALID_FILE_ATTRIBUTES) {
      const std::string status = FileBytes(done);
      // An empty file means the script has made it but not yet written its status, so the loop
      // keeps polling.
      if (!status.empty()) {
        DeleteFileW(done.c_str());
        // The file is deleted before returning, and the status is parsed as a number; MakeLink
        // counts only 0 as success.
        return std::atoi(status.c_str());
      }
    }
    Sleep(10);
  }
  ADD_FAILURE() << "the host's shell did not finish";
  return -1;
}

}  // namespace

bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

bool MakeLink(const std::wstring& target, const std::wstring& link, bool folder) {
  if (UnderWine()) {
    // Under Wine the `folder` flag goes unused, because the Linux link is made the same way for a
    // file or a folder.
    return RunScript(L"link " + Quoted(UnixPath(target)) + L" " + Quoted(UnixPath(link)),
                     FreshName(L"link"), true) == 0;
  }
  return CreateSymbolicLinkW(link.c_str(), target.c_str(),
                             (folder ? kLinkToFolder : 0) | kWithoutPrivilege) != 0;
}

LinkSwapper::LinkSwapper(const std::wstring& folder, const std::wstring& outside) {
  if (UnderWine()) {
    stop_ = FreshName(L"stop");
    done_ = FreshName(L"done");
    // All three paths must map to Linux paths; an empty one means UnixPath could not map it, and
    // the swapper is left not running.
    const std::wstring names[] = {UnixPath(folder), UnixPath(outside), UnixPath(stop_)};
    for (const std::wstring& name : names) {
      if (name.empty()) {
        ADD_FAILURE() << "no Linux path for a folder to swap";
        return;
      }
    }
    running_ =
        RunScript(L"swap " + Quoted(names[0]) + L" " + Quoted(names[1]) + L" " + Quoted(names[2]),
                  done_, false) == 0;
    return;
  }
  // A folder that another process holds open cannot be moved: such a turn is tried again.
  const std::wstring aside = folder + L".aside";
  // A probe link is made and removed beside the folder to learn whether links can be made at all,
  // before the thread starts moving the real folder.
  running_ = MakeLink(outside, aside + L".probe", true);
  RemoveDirectoryW((aside + L".probe").c_str());
  if (!running_) return;
  thread_ = std::jthread([folder, outside, aside](std::stop_token stop) {
    while (!stop.stop_requested()) {
      // While another process holds the folder open the move fails, and the turn is tried again at
      // once.
      if (!MoveFileExW(folder.c_str(), aside.c_str(), 0)) continue;
      CreateSymbolicLinkW(folder.c_str(), outside.c_str(), kLinkToFolder | kWithoutPrivilege);
      RemoveDirectoryW(folder.c_str());
      while (!MoveFileExW(aside.c_str(), folder.c_str(), 0)) Sleep(1);
    }
  });
}

LinkSwapper::~LinkSwapper() {
  // Only the Wine path fills stop_. On Windows the jthread's destructor requests stop and joins,
  // after the current turn has put the folder back.
  if (!running_ || stop_.empty()) return;
  PutFile(stop_, "");
  for (int step = 0; step < kWaitSteps; ++step) {
    if (GetFileAttributesW(done_.c_str()) != INVALID_FILE_ATTRIBUTES && !FileBytes(done_).empty())
      break;
    Sleep(10);
  }
  // Both files are removed whether or not `done` was filled in time.
  DeleteFileW(stop_.c_str());
  DeleteFileW(done_.c_str());
}

}  // namespace sheaf::test_support
