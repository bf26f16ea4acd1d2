#include "gui/forms/application.h"

#include "gui/forms/win32/peer.h"
#include "gui/forms/win32/shell_api.h"

namespace forms {

namespace {

int waiting = 0;
HCURSOR cursor_before = nullptr;

}  // namespace

struct TApplication::Platform {};

TApplication::TApplication(int&, char**) : platform_(std::make_unique<Platform>()) {
  // Version 6 of the common controls, which the manifest asks for, draws themed buttons.
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES;
  InitCommonControlsEx(&controls);
  Application = this;
}

TApplication::~TApplication() { Application = nullptr; }

void TApplication::SetTitle(std::string_view title) { title_ = title; }

int TApplication::Run() {
  if (forms_.empty()) return 0;
  forms_.front()->Show();
  return MessageLoop();
}

void TApplication::ProcessMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    HandleMessage(message);
  }
}

namespace {

// Ctrl+A in an edit control selects all of it, which the multi-line control does not do itself.
bool SelectedAll(const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != 'A' || GetKeyState(VK_CONTROL) >= 0) {
    return false;
  }
  wchar_t window_class[8];
  if (GetClassNameW(message.hwnd, window_class, 8) == 0 || lstrcmpiW(window_class, L"EDIT") != 0) {
    return false;
  }
  SendMessageW(message.hwnd, EM_SETSEL, 0, -1);
  return true;
}

}  // namespace

void HandleMessage(MSG& message) {
  if (SelectedAll(message) || Escaped(message)) return;
  // Tab, Shift+Tab, Enter, Space and Esc among the controls of the window the message is for.
  HWND window = GetAncestor(message.hwnd, GA_ROOT);
  if (window != nullptr && IsDialogMessageW(window, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

int MessageLoop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) HandleMessage(message);
  return static_cast<int>(message.wParam);
}

void ModalLoop(HWND dialog) {
  MSG message;
  while (IsWindowVisible(dialog)) {
    if (GetMessageW(&message, nullptr, 0, 0) <= 0) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    HandleMessage(message);
  }
}

bool Waiting() { return waiting > 0; }

HCURSOR WaitCursor() { return LoadCursorW(nullptr, IDC_WAIT); }

TWaitCursor::TWaitCursor() {
  HCURSOR before = SetCursor(WaitCursor());
  if (waiting++ == 0) cursor_before = before;
}

TWaitCursor::~TWaitCursor() {
  if (--waiting == 0) SetCursor(cursor_before);
}

}  // namespace forms
