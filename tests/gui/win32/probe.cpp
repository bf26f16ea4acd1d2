/*
 * Test probes for the Win32 forms layer: they read controls back through their windows (class,
 * style, place and text) and drive them by sending messages straight to them. Places and sizes are
 * given in 96-dpi pixels, so checks hold at any DPI. Loop helpers run work from zero-delay thread
 * timers, so it happens inside whichever message loop is running; `pending_action` and
 * `later_action`/`later_timer` carry that work between the caller and the timer callbacks. A
 * `Later` is always paired with a `CancelLater`, as `ChooseFromMenu` shows.
 */
#include "probe.h"

#include <cwchar>
#include <map>

#include "dialog.h"
#include "gui/forms/win32/dpi.h"
#include "gui/forms/win32/memo.h"
#include "gui/forms/win32/peer.h"
#include "gui/forms/win32/shell_api.h"

namespace sheaf::test_support::probe {

namespace {

// A class name longer than 63 characters is cut short; the result runs up to the terminating null.
std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

LONG_PTR StyleOf(HWND window) { return GetWindowLongPtrW(window, GWL_STYLE); }

// Pixels at the window's DPI in 96-dpi pixels.
int Unscaled(int pixels, HWND window) {
  // MulDiv rounds to nearest, e.g. 150 pixels at 144 dpi gives 150*96/144 = 100.
  return MulDiv(pixels, 96, static_cast<int>(forms::DpiOf(window)));
}

// Drains the queue without waiting. A WM_QUIT is posted again so that the loop which owns it still
// ends.
void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Set by RunLoopDoing and run once, from inside the loop, by DoPending.
std::function<void()> pending_action;
std::function<void()> later_action;

void CALLBACK DoPending(HWND, UINT, UINT_PTR timer, DWORD) {
  // A zero-delay timer would fire again on every pass, so it is killed before the action runs.
  KillTimer(nullptr, timer);
  pending_action();
}

// Watchdog: ends a loop that nothing quit, with status 1.
void CALLBACK EndLoop(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(1); }
UINT_PTR later_timer = 0;

void CALLBACK DoLater(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  later_timer = 0;
  // The action is moved out and the state cleared first, so the action itself may call Later
  // again.
  const std::function<void()> action = std::move(later_action);
  later_action = nullptr;
  if (action) action();
}

std::string ClipboardText() {
  std::string text = forms::Utf8(forms::ClipboardText(nullptr));
  // Without carriage returns, the clipboard text compares equal to strings that use '\n' alone.
  std::erase(text, '\r');
  return text;
}

}  // namespace

void Prepare() {}

void Settle(forms::TForm&) { Pump(); }

Kind KindOf(const forms::TControl& control) {
  HWND window = forms::HandleOf(control);
  const std::wstring name = ClassOf(window);
  // The memo class is checked first. A multiline edit box and any button that is not a push button
  // (check box, radio) fall through to kOther. System class names are compared without case.
  if (name == forms::kMemoClass) return Kind::kMemo;
  if (lstrcmpiW(name.c_str(), L"Edit") == 0 && !(StyleOf(window) & ES_MULTILINE))
    return Kind::kEdit;
  if (lstrcmpiW(name.c_str(), L"Static") == 0) return Kind::kLabel;
  if (lstrcmpiW(name.c_str(), L"Button") == 0 && (StyleOf(window) & BS_TYPEMASK) == BS_PUSHBUTTON) {
    return Kind::kButton;
  }
  return Kind::kOther;
}

Place PlaceOf(const forms::TControl& control) {
  HWND window = forms::HandleOf(control);
  RECT place;
  GetWindowRect(window, &place);
  // The window rectangle comes in screen coordinates; its two corners, mapped as two POINTs,
  // become the parent's client coordinates.
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&place), 2);
  return {Unscaled(place.left, window), Unscaled(place.top, window),
          Unscaled(place.right - place.left, window), Unscaled(place.bottom - place.top, window)};
}

Place TextPlace(const forms::TControl& label) {
  HWND window = forms::HandleOf(label);
  const SIZE extent = forms::TextExtent(window);
  const Place place = PlaceOf(label);
  // The label's corner, with its text's size rather than the window's.
  return {place.left, place.top, Unscaled(extent.cx, window), Unscaled(extent.cy, window)};
}

int TextWidth(const forms::TControl& control) {
  HWND window = forms::HandleOf(control);
  return Unscaled(forms::TextExtent(window).cx, window);
}

// A push button's 3-D edge.
int ButtonFrame(const forms::TButton&) { return GetSystemMetrics(SM_CXEDGE); }

bool IsChildOf(const forms::TControl& control, const forms::TForm& form) {
  // True only for a direct child, not for a control inside another child.
  return GetParent(forms::HandleOf(control)) == forms::HandleOf(form);
}

std::string Text(const forms::TControl& control) {
  return forms::WindowText(forms::HandleOf(control));
}

void Click(forms::TButton& button) { SendMessageW(forms::HandleOf(button), BM_CLICK, 0, 0); }

// The walk starts with `first` itself, e.g. steps 3 gives first and the next two tab stops. It
// wraps round as the dialog manager does. A window not in `controls` appears as nullptr, and the
// walk ends early if no next item is found.
std::vector<const forms::TControl*> TabWalk(const forms::TForm& form,
                                            const std::vector<const forms::TControl*>& controls,
                                            const forms::TControl& first, size_t steps) {
  std::map<HWND, const forms::TControl*> control_of;
  for (const forms::TControl* control : controls) control_of[forms::HandleOf(*control)] = control;
  std::vector<const forms::TControl*> walk;
  HWND window = forms::HandleOf(first);
  while (walk.size() < steps && window != nullptr) {
    walk.push_back(control_of.count(window) ? control_of[window] : nullptr);
    window = GetNextDlgTabItem(forms::HandleOf(form), window, FALSE);
  }
  return walk;
}

bool IsVisible(const forms::TForm& form) { return IsWindowVisible(forms::HandleOf(form)); }

void Resize(forms::TForm& form, int width, int height) {
  HWND window = forms::HandleOf(form);
  // Width and height are 96-dpi figures, scaled to the window's current DPI.
  SetWindowPos(window, nullptr, 0, 0, forms::Scaled(width, forms::DpiOf(window)),
               forms::Scaled(height, forms::DpiOf(window)), SWP_NOMOVE | SWP_NOZORDER);
  Pump();
}

bool IsEnabled(const forms::TControl& control) { return IsWindowEnabled(forms::HandleOf(control)); }

// LoadCursorW for a system cursor returns the shared handle, so a plain handle comparison works.
bool WaitCursorShown() { return GetCursor() == LoadCursorW(nullptr, IDC_WAIT); }

void CloseButton(forms::TForm& form) {
  SendMessageW(forms::HandleOf(form), WM_SYSCOMMAND, SC_CLOSE, 0);
}

int RunLoopDoing(const std::function<void()>& action) {
  pending_action = action;
  // Thread timers (null window) are dispatched by forms::MessageLoop itself, so the action runs
  // inside that loop and can end it. If nothing ends it, the 10 s watchdog returns 1.
  const UINT_PTR start = SetTimer(nullptr, 0, 0, DoPending);
  const UINT_PTR watchdog = SetTimer(nullptr, 0, 10000, EndLoop);
  const int status = forms::MessageLoop();
  KillTimer(nullptr, start);
  KillTimer(nullptr, watchdog);
  return status;
}

// Gives up, returning false, after 20 s. Between checks of `done` it waits at most 10 ms for
// input.
bool RunLoopUntil(const std::function<bool()>& done) {
  const ULONGLONG end = GetTickCount64() + 20000;
  while (!done()) {
    if (GetTickCount64() >= end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      // Left for the loop that ends on it.
      if (message.message == WM_QUIT) {
        // The inner drain stops here and `done` is checked again.
        PostQuitMessage(static_cast<int>(message.wParam));
        break;
      }
      forms::HandleMessage(message);
    }
  }
  return true;
}

void PressEscape(forms::TForm& form) {
  SetForegroundWindow(forms::HandleOf(form));
  test_support::Press(VK_ESCAPE, false, false);
}

void Later(const std::function<void()>& action) {
  // Only one action waits at a time: a new one replaces the one not yet run.
  CancelLater();
  later_action = action;
  later_timer = SetTimer(nullptr, 0, 0, DoLater);
}

void CancelLater() {
  if (later_timer != 0) KillTimer(nullptr, later_timer);
  later_timer = 0;
  later_action = nullptr;
}

bool TakesInput(const forms::TForm& form) { return IsWindowEnabled(forms::HandleOf(form)); }

std::string CopyAll(forms::TMemo& memo) {
  // Ctrl+A then Ctrl+C in the focused memo; the result is read back with CRs removed.
  SetFocus(forms::HandleOf(memo));
  test_support::Press('A', false, true);
  test_support::Press('C', false, true);
  return ClipboardText();
}

namespace {

HWND FocusedMemo(forms::TMemo& memo) {
  HWND window = forms::HandleOf(memo);
  // SetFocus is skipped when the memo already has focus, so no extra focus messages are sent.
  if (GetFocus() != window) SetFocus(window);
  return window;
}

// The point before the character at `column` of `line`, or in its middle, from the control.
POINT PointAt(HWND memo, size_t line, size_t column, bool inside = false) {
  // EM_LINEINDEX gives the character offset where the line starts; adding the column gives the
  // offset of the character.
  const auto offset = static_cast<WPARAM>(SendMessageW(memo, EM_LINEINDEX, line, 0)) + column;
  const auto at = static_cast<DWORD>(SendMessageW(memo, EM_POSFROMCHAR, offset, 0));
  // The SHORT casts keep negative client coordinates for text scrolled off to the left or top. The
  // 3 pixels put the point inside the row rather than on its top edge.
  POINT point{static_cast<SHORT>(LOWORD(at)), static_cast<SHORT>(HIWORD(at)) + 3};
  if (inside) {
    const auto next = static_cast<DWORD>(SendMessageW(memo, EM_POSFROMCHAR, offset + 1, 0));
    // Halfway to the next character, e.g. x 40 and 48 give 44.
    point.x = (point.x + static_cast<SHORT>(LOWORD(next))) / 2;
  }
  return point;
}

void Mouse(HWND memo, UINT message, WPARAM keys, POINT at) {
  SendMessageW(memo, message, keys, MAKELPARAM(at.x, at.y));
}

}  // namespace

// `held` is a bit mask of kShift and kCtrl. `at` throws for a key missing from the table.
void Press(forms::TMemo& memo, Key key, int held) {
  static const std::map<Key, UINT> kKeys = {{Key::kHome, VK_HOME},
                                            {Key::kEnd, VK_END},
                                            {Key::kDown, VK_DOWN},
                                            {Key::kRight, VK_RIGHT},
                                            {Key::kReturn, VK_RETURN},
                                            {Key::kBackspace, VK_BACK},
                                            {Key::kDelete, VK_DELETE},
                                            {Key::kInsert, VK_INSERT},
                                            {Key::kA, 'A'},
                                            {Key::kC, 'C'},
                                            {Key::kV, 'V'},
                                            {Key::kX, 'X'},
                                            {Key::kY, 'Y'},
                                            {Key::kZ, 'Z'}};
  FocusedMemo(memo);
  test_support::Press(kKeys.at(key), (held & kShift) != 0, (held & kCtrl) != 0);
}

void Type(forms::TMemo& memo, std::string_view text) {
  HWND window = FocusedMemo(memo);
  // One WM_CHAR per UTF-16 unit, with a repeat count of 1; no key-down messages are sent.
  for (wchar_t c : forms::Wide(text)) SendMessageW(window, WM_CHAR, c, 1);
}

void ClickAt(forms::TMemo& memo, size_t line, size_t column, int held) {
  HWND window = FocusedMemo(memo);
  const POINT at = PointAt(window, line, column);
  // Shift goes with both the press and the release, so the click extends the selection.
  const WPARAM shift = (held & kShift) ? MK_SHIFT : 0;
  Mouse(window, WM_LBUTTONDOWN, MK_LBUTTON | shift, at);
  Mouse(window, WM_LBUTTONUP, shift, at);
}

// As the system delivers one: a click, then the double click and its release.
void DoubleClickAt(forms::TMemo& memo, size_t line, size_t column) {
  HWND window = FocusedMemo(memo);
  const POINT at = PointAt(window, line, column, true);
  Mouse(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  Mouse(window, WM_LBUTTONUP, 0, at);
  Mouse(window, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  Mouse(window, WM_LBUTTONUP, 0, at);
}

// Press at the first point, move through every point (the first included), release at the last.
void DragThrough(forms::TMemo& memo, const std::vector<std::pair<size_t, size_t>>& path) {
  HWND window = FocusedMemo(memo);
  Mouse(window, WM_LBUTTONDOWN, MK_LBUTTON,
        PointAt(window, path.front().first, path.front().second));
  for (const auto& [line, column] : path) {
    Mouse(window, WM_MOUSEMOVE, MK_LBUTTON, PointAt(window, line, column));
  }
  Mouse(window, WM_LBUTTONUP, 0, PointAt(window, path.back().first, path.back().second));
}

std::string Clipboard() { return ClipboardText(); }

void SetClipboard(const std::string& text) {
  std::wstring wide;
  for (wchar_t c : forms::Wide(text)) {
    // The clipboard holds CRLF line ends; each LF gets a CR before it.
    if (c == L'\n') wide += L'\r';
    wide += c;
  }
  forms::PutOnClipboard(nullptr, wide);
}

Menu ChooseFromMenu(forms::TMemo& memo, bool by_keyboard, const std::string& caption) {
  HWND window = FocusedMemo(memo);
  Menu read;
  // From the menu's own loop, once it shows.
  Later([&] {
    // "#32768" is the system's class for popup menu windows.
    HWND popup = FindWindowW(L"#32768", nullptr);
    auto* menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
    wchar_t access = 0;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
      if (state & MF_SEPARATOR) continue;
      wchar_t text[128] = {};
      GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
      read.captions.push_back(forms::Utf8(text));
      if (!(state & (MF_GRAYED | MF_DISABLED))) read.enabled.push_back(read.captions.back());
      // The character after '&' in the matching caption is the access key.
      if (read.captions.back() == caption) access = std::wcschr(text, L'&')[1];
    }
    // The command's access key, as a user chooses it; else the menu is left with Esc.
    if (access != 0) {
      PostMessageW(popup, WM_CHAR, access, 1);
    } else {
      PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 1);
    }
  });
  if (by_keyboard) {
    BYTE keys[256];
    GetKeyboardState(keys);
    // Shift is marked down in the thread's keyboard state, so F10 reads as Shift+F10; the state is
    // cleared again afterwards.
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    SendMessageW(window, WM_SYSKEYDOWN, VK_F10, 1);
    // 0xC0000001 sets the previous-state and transition bits that a key release carries.
    SendMessageW(window, WM_SYSKEYUP, VK_F10, 0xC0000001);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
  } else {
    // A mouse context menu opens at the screen point of the first character.
    POINT at = PointAt(window, 0, 0);
    ClientToScreen(window, &at);
    SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(at.x, at.y));
  }
  // Drops the timer if the menu never showed. `read` is captured by reference and must not be used
  // after this function returns.
  CancelLater();
  return read;
}

std::vector<std::vector<std::string>> RowsOf(const forms::TListView& list) {
  HWND control = forms::HandleOf(list);
  HWND header = reinterpret_cast<HWND>(SendMessageW(control, LVM_GETHEADER, 0, 0));
  // The column count comes from the header, since the list view itself does not report it.
  const auto columns = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  const auto count = static_cast<int>(SendMessageW(control, LVM_GETITEMCOUNT, 0, 0));
  std::vector<std::vector<std::string>> rows;
  for (int row = 0; row < count; ++row) {
    std::vector<std::string> cells;
    for (int column = 0; column < columns; ++column) {
      wchar_t text[1024] = {};
      LVITEMW item{};
      item.iSubItem = column;
      item.pszText = text;
      // Cell text longer than 1023 characters is cut short.
      item.cchTextMax = 1024;
      SendMessageW(control, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&item));
      cells.push_back(forms::Utf8(text));
    }
    rows.push_back(cells);
  }
  return rows;
}

void ClickColumn(forms::TListView& list, int column) {
  HWND header = reinterpret_cast<HWND>(SendMessageW(forms::HandleOf(list), LVM_GETHEADER, 0, 0));
  RECT place{};
  SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(column),
               reinterpret_cast<LPARAM>(&place));
  // The centre of the header item.
  const LPARAM at = MAKELPARAM((place.left + place.right) / 2, (place.top + place.bottom) / 2);
  SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(header, WM_LBUTTONUP, 0, at);
  // Delivers whatever the click posted, such as a sort, before returning.
  Pump();
}

std::string Copy(forms::TListView& list, bool all) {
  SetFocus(forms::HandleOf(list));
  if (all) test_support::Press('A', false, true);
  if (OpenClipboard(nullptr)) {
    // With the clipboard emptied first, a copy that puts nothing there reads as empty text rather
    // than as older contents.
    EmptyClipboard();
    CloseClipboard();
  }
  test_support::Press('C', false, true);
  return ClipboardText();
}

}  // namespace sheaf::test_support::probe
