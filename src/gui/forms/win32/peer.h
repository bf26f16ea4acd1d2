#pragma once

#include <string>
#include <string_view>

#include "base/windows_api.h"
#include "gui/forms/backend.h"

namespace forms {

// A native window and the place the program gave it, in 96-dpi pixels, so that it can be placed
// again when the window's DPI changes.
struct WindowPeer : Peer {
  explicit WindowPeer(HWND handle) : handle(handle) {}
  ~WindowPeer() override;

  HWND handle;
  RECT designed{};
};

// The window behind a control.
inline HWND HandleOf(const TControl& control) {
  return static_cast<WindowPeer&>(BackendAccess::PeerOf(control)).handle;
}

// A child window of `parent`'s of the class and styles given, visible, in the form's font.
HWND NewControl(const TForm& parent, const wchar_t* window_class, DWORD style, DWORD ex_style = 0);

// A list-view's notification, from the form's window procedure; its result.
LRESULT ListViewNotified(TListView& list, const NMHDR& header);

// The window that owns the program's boxes and dialogs: the newest form that takes input,
// else the first one.
HWND DialogOwner();

// A label's or caption's text extent in the control's font, in pixels.
SIZE TextExtent(HWND control);
// A label sized to its text.
void FitToText(HWND label);
// A control placed again at `dpi`, as the program placed it at 96.
void PlaceAgain(const TControl& control, UINT dpi);

// Esc in a form of its own goes to its OnEscape, and to no control: a multi-line edit would
// close the window. Returns whether the message was Esc there.
bool Escaped(const MSG& message);

// A message as the program's loops handle it: the keys of a dialog among the controls, then
// the window's procedure.
void HandleMessage(MSG& message);
// The message loop of the program's windows, until WM_QUIT; returns its code.
int MessageLoop();
// The same while `dialog` is shown; a WM_QUIT that comes ends it and is left for the loop
// outside.
void ModalLoop(HWND dialog);

// The clipboard's Unicode text, and the text put there, `owner` its owner.
std::wstring ClipboardText(HWND owner);
void PutOnClipboard(HWND owner, const std::wstring& text);

// While a TWaitCursor lives.
bool Waiting();
HCURSOR WaitCursor();

// A window's text in UTF-8.
std::string WindowText(HWND window);
// The program's bytes as they are shown, in UTF-16.
std::wstring ShownWide(std::string_view bytes);
// UTF-8 as UTF-16, and back.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

}  // namespace forms
