#include "dialog.h"

#include <gtest/gtest.h>

namespace sheaf::testing {

namespace {

std::function<bool(HWND)> driver;
bool driven = false;

// The thread's visible dialog (window class "#32770"), if one is open.
HWND OpenDialog() {
  HWND found = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM found) -> BOOL {
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (lstrcmpW(name, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

void CALLBACK Poll(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = OpenDialog();
  if (dialog == nullptr) return;
  driven = true;
  if (driver(dialog)) KillTimer(nullptr, timer);
}

}  // namespace

void DriveDialog(const std::function<void()>& open, const std::function<bool(HWND)>& drive) {
  driver = drive;
  driven = false;
  const UINT_PTR timer = SetTimer(nullptr, 0, 10, Poll);
  open();
  KillTimer(nullptr, timer);
  EXPECT_TRUE(driven) << "no dialog opened";
}

std::vector<HWND> ChildrenOfClass(HWND dialog, const wchar_t* window_class) {
  struct Search {
    const wchar_t* window_class;
    std::vector<HWND> found;
  } search{window_class, {}};
  EnumChildWindows(
      dialog,
      [](HWND window, LPARAM search) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(search);
        wchar_t name[32] = {};
        GetClassNameW(window, name, 32);
        if (lstrcmpiW(name, s.window_class) == 0) s.found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace sheaf::testing
