/*
 * Win32 backing for the form controls. Each control is a child window of its form, made by
 * NewControl with a fresh identifier and the form's font. It is held by a WindowPeer that destroys
 * the window with it. Its designed rectangle, in unscaled units, is placed again at each DPI. A
 * rectangle of zero width means "place only", and the window then sizes itself to its text. The
 * memo hands its work to the memo window's own functions.
 */
#include "gui/forms/controls.h"

#include "gui/forms/win32/dpi.h"
#include "gui/forms/win32/memo.h"
#include "gui/forms/win32/peer.h"

namespace forms {

namespace {

// Child-window identifiers start above the dialog manager's own (IDOK, IDCANCEL...).
int NextControlId() {
  // One counter for every form, so no two controls share an identifier and none is reused.
  static int id = 100;
  return id++;
}

std::unique_ptr<WindowPeer> NativeControl(const TForm& parent, const wchar_t* window_class,
                                          DWORD style, DWORD ex_style = 0) {
  return std::make_unique<WindowPeer>(NewControl(parent, window_class, style, ex_style));
}

WindowPeer& PeerOfControl(const TControl& control) {
  return static_cast<WindowPeer&>(BackendAccess::PeerOf(control));
}

// Where the window goes at `dpi`.
void Place(const WindowPeer& peer, bool with_size, UINT dpi) {
  const RECT place = Scaled(peer.designed, dpi);
  SetWindowPos(peer.handle, nullptr, place.left, place.top, place.right - place.left,
               place.bottom - place.top,
               SWP_NOZORDER | SWP_NOACTIVATE | (with_size ? 0 : SWP_NOSIZE));
}

}  // namespace

HWND NewControl(const TForm& parent, const wchar_t* window_class, DWORD style, DWORD ex_style) {
  HWND form = HandleOf(parent);
  // Made at zero size at the origin; SetPlace or SetBounds places it afterwards.
  HWND control = CreateWindowExW(ex_style, window_class, L"", WS_CHILD | WS_VISIBLE | style, 0, 0,
                                 0, 0, form, reinterpret_cast<HMENU>(INT_PTR{NextControlId()}),
                                 GetModuleHandleW(nullptr), nullptr);
  // FALSE: the control takes the form's font without a redraw now.
  SendMessageW(control, WM_SETFONT, SendMessageW(form, WM_GETFONT, 0, 0), FALSE);
  return control;
}

WindowPeer::~WindowPeer() {
  // A child window is destroyed with its parent, so the handle may already be gone.
  if (IsWindow(handle)) DestroyWindow(handle);
}

void TControl::SetEnabled(bool enabled) {
  HWND control = HandleOf(*this);
  // A disabled window loses the focus to nothing, where no key would reach the form: the
  // focus moves on as Tab moves it.
  if (!enabled && GetFocus() == control) {
    HWND form = GetAncestor(control, GA_ROOT);
    // GetNextDlgTabItem can give back the control itself when it is the only tab stop; the form
    // then takes the focus.
    HWND next = GetNextDlgTabItem(form, control, FALSE);
    SetFocus(next != nullptr && next != control ? next : form);
  }
  // Disabled only after the focus has left it.
  EnableWindow(control, enabled);
}

void TControl::Repaint() {
  RedrawWindow(HandleOf(*this), nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

SIZE TextExtent(HWND control) {
  const std::wstring text = Wide(WindowText(control));
  HDC dc = GetDC(control);
  // A fresh DC holds the system font; the control's own is selected for the measurement and the
  // old one put back before the DC is released.
  HGDIOBJ before =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, before);
  ReleaseDC(control, dc);
  return extent;
}

void FitToText(HWND label) {
  const SIZE extent = TextExtent(label);
  SetWindowPos(label, nullptr, 0, 0, extent.cx, extent.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PlaceAgain(const TControl& control, UINT dpi) {
  WindowPeer& peer = PeerOfControl(control);
  // SetPlace stores an empty rectangle. For example, SetPlace(10, 20) stores {10, 20, 10, 20}, so
  // it is moved to the scaled point and then fitted to its text.
  const bool sized = peer.designed.right > peer.designed.left;
  Place(peer, sized, dpi);
  if (!sized) FitToText(peer.handle);
}

void TControl::SetPlace(int left, int top) {
  WindowPeer& peer = PeerOfControl(*this);
  peer.designed = {left, top, left, top};
  // SWP_NOSIZE keeps the window's current size.
  Place(peer, false, DpiOf(peer.handle));
}

void TControl::SetBounds(int left, int top, int width, int height) {
  WindowPeer& peer = PeerOfControl(*this);
  peer.designed = {left, top, left + width, top + height};
  Place(peer, true, DpiOf(peer.handle));
}

TMemo::TMemo(TForm& parent) : TControl(&parent, std::make_unique<WindowPeer>(NewMemo(parent))) {}

void TMemo::SetReadOnly(bool read_only) {
  SendMessageW(HandleOf(*this), EM_SETREADONLY, read_only, 0);
}

void TMemo::SetMenuWords(MemoMenuWords words) {
  SetMemoMenuWords(HandleOf(*this), std::move(words));
}

void TMemo::SetLines(sheaf::LineList lines) {
  // The lines move into a shared list of their own; ShowLines takes the caller's shared one.
  ResetMemo(HandleOf(*this), std::make_shared<const sheaf::LineList>(std::move(lines)));
}

// The memo draws from the shared lines: it copies none of them.
void TMemo::ShowLines(std::shared_ptr<const sheaf::LineList> lines) {
  ResetMemo(HandleOf(*this), std::move(lines));
}

size_t TMemo::LineCount() const { return MemoLineCount(HandleOf(*this)); }

std::string TMemo::Line(size_t i) const { return Utf8(MemoLine(HandleOf(*this), i)); }

TEdit::TEdit(TForm& parent)
    : TControl(&parent,
               NativeControl(parent, L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE)) {}

std::string TEdit::Text() const { return WindowText(HandleOf(*this)); }

void TEdit::SetText(std::string_view text) { SetWindowTextW(HandleOf(*this), Wide(text).c_str()); }

TLabel::TLabel(TForm& parent)
    : TControl(&parent, NativeControl(parent, L"STATIC", SS_LEFT | SS_NOPREFIX)) {}

void TLabel::SetCaption(std::string_view caption) {
  // Refitted at each caption, so a label placed with SetPlace always spans its text.
  SetWindowTextW(HandleOf(*this), ShownWide(caption).c_str());
  FitToText(HandleOf(*this));
}

TButton::TButton(TForm& parent)
    : TControl(&parent, NativeControl(parent, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON)) {
  // The form's window procedure finds the button of a click here.
  SetWindowLongPtrW(HandleOf(*this), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void TButton::SetCaption(std::string_view caption) {
  SetWindowTextW(HandleOf(*this), ShownWide(caption).c_str());
}

}  // namespace forms
