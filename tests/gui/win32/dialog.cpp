/*
 * Drives modal system dialogs from a test. A thread timer fires inside the dialog's own message
 * loop, finds the thread's visible dialog and hands it to the test's callback, again on each tick
 * until the callback returns true. The callback and the flag that records a found dialog are
 * file-level state shared by DriveDialog and the timer procedure, so only one drive can run at a
 * time.
 */
#include "dialog.h"

#include <gtest/gtest.h>

#include "gui/forms/win32/peer.h"

namespace sheaf::test_support {

namespace {

std::function<bool(HWND)> driver;
bool driven = false;

BOOL CALLBACK FindDialog(HWND window, LPARAM found) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (lstrcmpW(name, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// The thread's visible dialog (window class "#32770"), if one is open.
HWND OpenDialog() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

struct ClassSearch {
  const wchar_t* window_class;
  std::vector<HWND> found;
};

BOOL CALLBACK AddOfClass(HWND window, LPARAM search) {
  auto& s = *reinterpret_cast<ClassSearch*>(search);
  wchar_t name[32] = {};
  GetClassNameW(window, name, 32);
  if (lstrcmpiW(name, s.window_class) == 0) s.found.push_back(window);
  return TRUE;
}

// Ticks that come before the dialog shows find nothing and simply wait for the next one.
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
  // A timer with no window is delivered by whichever loop this thread is running, so it still
  // fires while open() is blocked in the dialog's loop.
  const UINT_PTR timer = SetTimer(nullptr, 0, 10, Poll);
  open();
  // Killed here too, for a driver that never returned true.
  KillTimer(nullptr, timer);
  EXPECT_TRUE(driven) << "no dialog opened";
}

std::vector<HWND> ChildrenOfClass(HWND dialog, const wchar_t* window_class) {
  ClassSearch search{window_class, {}};
  EnumChildWindows(dialog, AddOfClass, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void Press(UINT key, bool shift, bool control) {
  BYTE keys[256];
  GetKeyboardState(keys);
  // Only the Shift and Control bits of the thread's key state change, so the control sees them as
  // held while it handles the key.
  keys[VK_SHIFT] = shift ? 0x80 : 0;
  keys[VK_CONTROL] = control ? 0x80 : 0;
  SetKeyboardState(keys);
  HWND focus = GetFocus();
  PostMessageW(focus, WM_KEYDOWN, key, 1);
  PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
  // WM_QUIT is retrieved only after the posted keys, so the loop ends once they are handled.
  PostQuitMessage(0);
  forms::MessageLoop();
  keys[VK_SHIFT] = 0;
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
}

}  // namespace sheaf::test_support
