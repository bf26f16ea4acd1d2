#include "gui/forms/controls.h"

#include <vector>

#include "gui/forms/win32/dpi.h"
#include "gui/forms/win32/peer.h"

namespace forms {

namespace {

// Child-window identifiers start above the dialog manager's own (IDOK, IDCANCEL...).
int NextControlId() {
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
  HWND control = CreateWindowExW(ex_style, window_class, L"", WS_CHILD | WS_VISIBLE | style, 0, 0,
                                 0, 0, form, reinterpret_cast<HMENU>(INT_PTR{NextControlId()}),
                                 GetModuleHandleW(nullptr), nullptr);
  SendMessageW(control, WM_SETFONT, SendMessageW(form, WM_GETFONT, 0, 0), FALSE);
  return control;
}

WindowPeer::~WindowPeer() {
  if (IsWindow(handle)) DestroyWindow(handle);
}

void TControl::SetEnabled(bool enabled) {
  HWND control = HandleOf(*this);
  // A disabled window loses the focus to nothing, where no key would reach the form: the
  // focus moves on as Tab moves it.
  if (!enabled && GetFocus() == control) {
    HWND form = GetAncestor(control, GA_ROOT);
    HWND next = GetNextDlgTabItem(form, control, FALSE);
    SetFocus(next != nullptr && next != control ? next : form);
  }
  EnableWindow(control, enabled);
}

void TControl::Repaint() {
  RedrawWindow(HandleOf(*this), nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

SIZE TextExtent(HWND control) {
  const std::wstring text = Wide(WindowText(control));
  HDC dc = GetDC(control);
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
  const bool sized = peer.designed.right > peer.designed.left;
  Place(peer, sized, dpi);
  if (!sized) FitToText(peer.handle);
}

void TControl::SetPlace(int left, int top) {
  WindowPeer& peer = PeerOfControl(*this);
  peer.designed = {left, top, left, top};
  Place(peer, false, DpiOf(peer.handle));
}

void TControl::SetBounds(int left, int top, int width, int height) {
  WindowPeer& peer = PeerOfControl(*this);
  peer.designed = {left, top, left + width, top + height};
  Place(peer, true, DpiOf(peer.handle));
}

TMemo::TMemo(TForm& parent)
    : TControl(&parent,
               NativeControl(parent, L"EDIT",
                             WS_TABSTOP | WS_BORDER | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE |
                                 ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN)) {
  // The default limit is 30,000 characters; a merged file is far longer.
  SendMessageW(HandleOf(*this), EM_SETLIMITTEXT, 0, 0);
}

void TMemo::SetReadOnly(bool read_only) {
  SendMessageW(HandleOf(*this), EM_SETREADONLY, read_only, 0);
}

// The edit control's own menu is shown, in the system's words.
void TMemo::SetMenuWords(MemoMenuWords) {}

namespace {

// The lines as the control holds them, joined with CR LF.
std::wstring ShownText(const sheaf::LineList& lines) {
  std::wstring text;
  for (size_t i = 0; i < lines.Count(); ++i) {
    if (i > 0) text += L"\r\n";
    text += ShownWide(lines[i]);
  }
  return text;
}

// One WM_SETTEXT, drawn once: line by line the control would redraw and rescroll per line.
// Hidden while it takes the text, the control also leaves its scroll bars alone until shown.
void PutText(HWND memo, const std::wstring& text) {
  const bool shown = IsWindowVisible(memo);
  if (shown) ShowWindow(memo, SW_HIDE);
  SendMessageW(memo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  if (shown) ShowWindow(memo, SW_SHOWNA);
}

}  // namespace

void TMemo::SetLines(sheaf::LineList lines) {
  const std::wstring text = ShownText(lines);
  // Freed before the control makes its own copy.
  lines.Clear();
  PutText(HandleOf(*this), text);
}

void TMemo::ShowLines(const sheaf::LineList& lines) { PutText(HandleOf(*this), ShownText(lines)); }

size_t TMemo::LineCount() const {
  HWND memo = HandleOf(*this);
  // The control counts one line in an empty text; a memo, none.
  if (GetWindowTextLengthW(memo) == 0) return 0;
  return static_cast<size_t>(SendMessageW(memo, EM_GETLINECOUNT, 0, 0));
}

std::string TMemo::Line(size_t i) const {
  HWND memo = HandleOf(*this);
  const LRESULT start = SendMessageW(memo, EM_LINEINDEX, i, 0);
  if (start < 0) return {};
  const auto length = static_cast<size_t>(SendMessageW(memo, EM_LINELENGTH, start, 0));
  // EM_GETLINE takes the buffer's size in its first WORD: a longer line is cut from the text.
  if (length >= 0xFFFF) {
    std::vector<wchar_t> text(static_cast<size_t>(GetWindowTextLengthW(memo)) + 1);
    GetWindowTextW(memo, text.data(), static_cast<int>(text.size()));
    return Utf8(std::wstring_view(text.data() + start, length));
  }
  std::vector<wchar_t> line(length + 1);
  line[0] = static_cast<wchar_t>(length);
  const LRESULT copied = SendMessageW(memo, EM_GETLINE, i, reinterpret_cast<LPARAM>(line.data()));
  return Utf8(std::wstring_view(line.data(), static_cast<size_t>(copied)));
}

TEdit::TEdit(TForm& parent)
    : TControl(&parent,
               NativeControl(parent, L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE)) {}

std::string TEdit::Text() const { return WindowText(HandleOf(*this)); }

void TEdit::SetText(std::string_view text) { SetWindowTextW(HandleOf(*this), Wide(text).c_str()); }

TLabel::TLabel(TForm& parent)
    : TControl(&parent, NativeControl(parent, L"STATIC", SS_LEFT | SS_NOPREFIX)) {}

void TLabel::SetCaption(std::string_view caption) {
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
