#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/windows_api.h"

namespace sheaf::test_support {

// Runs `drive` on the modal dialog that `open` opens on this thread, from inside the dialog's
// own message loop, again every few milliseconds until it returns true; fails the test when
// no dialog opened.
void DriveDialog(const std::function<void()>& open, const std::function<bool(HWND)>& drive);

// Posts the key to the focused control, Shift or Ctrl held as asked, and runs the program's
// loop until it is handled.
void Press(UINT key, bool shift = false, bool control = false);

// A dialog's child windows of a window class ("Button", "Static").
std::vector<HWND> ChildrenOfClass(HWND dialog, const wchar_t* window_class);

}  // namespace sheaf::test_support
