/*
 * Implements a multi-line text box as its own window class. A Memo state per window holds the text
 * in MemoLines, the caret and anchor, and the scroll place. MemoProcedure turns keys, characters,
 * mouse input and edit-box messages into moves, which go through Moved, or edits, which go through
 * Edited. Both of these scroll to the caret, and Redraw then sets the scroll bars, invalidates the
 * view and places the caret. Painting measures each shown line with Extents and draws into a
 * memory bitmap. The functions outside the anonymous namespace let the rest of the program create
 * a memo, load lines into it and read them back.
 */
#include "gui/forms/win32/memo.h"

#include <windowsx.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "gui/forms/longest_lines.h"
#include "gui/forms/memo_lines.h"
#include "gui/forms/win32/peer.h"

namespace forms {

namespace {

using Position = MemoLines::Position;

// Between the frame and the text, as the system's edit box leaves it.
constexpr int kMargin = 3;
// An edit of more lines than this measures the longest again rather than each line it made.
constexpr size_t kMeasuredEdit = 64;
// The timer keeps a drag scrolling while the mouse is held outside the view. Drag starts it
// outside and kills it inside, and a change of capture kills it as well.
constexpr UINT_PTR kDragTimer = 1;
constexpr UINT kDragInterval = 50;  // ms between steps while a drag scrolls past the edge

// The context menu's commands.
enum Command : UINT { kUndo = 1, kRedo, kCut, kCopy, kPaste, kErase, kSelectAll };

// One Memo exists per memo window. It is created on WM_NCCREATE, kept in the window's first extra
// bytes, and deleted on WM_NCDESTROY. Columns count UTF-16 units, and From and To order the caret
// and anchor.
struct Memo {
  explicit Memo(HWND window) : window(window) {}

  HWND window;
  MemoLines lines{ShownWide};
  Position caret;
  Position anchor;  // the selection's other end; at the caret when nothing is selected
  size_t top = 0;   // the first line shown
  int left = 0;     // how far the view is scrolled to the right, in pixels
  int widest = 0;   // the widest line's width, in pixels
  HFONT font = nullptr;
  // The line height and tab width hold until WM_SETFONT measures a font.
  int line_height = 16;
  int tab_width = 48;
  int goal_x = -1;  // where Up and Down keep the caret, in pixels; -1 from the caret
  int wheel = 0;    // a wheel's turn not yet a whole line
  bool dragging = false;
  MemoMenuWords menu;
};

// Valid only from WM_NCCREATE to WM_NCDESTROY, while the pointer is set.
Memo& MemoOf(HWND window) { return *reinterpret_cast<Memo*>(GetWindowLongPtrW(window, 0)); }

// Reads the style each time, so EM_SETREADONLY takes effect at once.
bool ReadOnly(const Memo& memo) { return GetWindowLongPtrW(memo.window, GWL_STYLE) & ES_READONLY; }

Position From(const Memo& memo) { return std::min(memo.caret, memo.anchor); }
Position To(const Memo& memo) { return std::max(memo.caret, memo.anchor); }
bool Selected(const Memo& memo) { return memo.caret != memo.anchor; }

// A device context of the memo's in its font, released as it goes.
class FontDc {
 public:
  // The font is selected for the DC's lifetime, and the earlier object goes back before the DC is
  // released.
  explicit FontDc(const Memo& memo)
      : window_(memo.window), dc_(GetDC(window_)), before_(SelectObject(dc_, Font(memo))) {}
  ~FontDc() {
    SelectObject(dc_, before_);
    ReleaseDC(window_, dc_);
  }
  FontDc(const FontDc&) = delete;
  FontDc& operator=(const FontDc&) = delete;
  operator HDC() const { return dc_; }

  // Before any WM_SETFONT, the stock system font measures and draws.
  static HGDIOBJ Font(const Memo& memo) {
    return memo.font != nullptr ? memo.font : GetStockObject(SYSTEM_FONT);
  }

 private:
  HWND window_;
  HDC dc_;
  HGDIOBJ before_;
};

// Where each character of `line` ends, from its start: x[0] is 0 and x[i] the width of the
// first i characters. A tab goes on to the next stop.
std::vector<int> Extents(HDC dc, std::wstring_view line, int tab_width) {
  // GDI measures a run of at most so many characters in one call.
  constexpr size_t kRun = 4096;
  std::vector<int> x(line.size() + 1, 0);
  size_t at = 0;
  // For example, with a tab width of 48 and "a" 7 pixels wide, "a\tb" gives x = {0, 7, 48, 48 +
  // width of b}. The tab jumps from 7 to the next stop at 48.
  while (at < line.size()) {
    const int base = x[at];
    if (line[at] == L'\t') {
      x[++at] = (base / tab_width + 1) * tab_width;
      continue;
    }
    // A run stops at the next tab, the line's end or kRun characters. GDI gives its extents from
    // the run's start, so the run's base is added after.
    const size_t end = std::min({line.find(L'\t', at), line.size(), at + kRun});
    SIZE size{};
    GetTextExtentExPointW(dc, line.data() + at, static_cast<int>(end - at), 0, nullptr,
                          x.data() + at + 1, &size);
    for (size_t i = at + 1; i <= end; ++i) x[i] += base;
    at = end;
  }
  return x;
}

std::vector<int> ExtentsOf(const Memo& memo, size_t line) {
  const FontDc dc(memo);
  return Extents(dc, memo.lines.Line(line), memo.tab_width);
}

// The column whose boundary lies nearest to `x`, in pixels from the line's start.
size_t ColumnAt(const std::vector<int>& extents, int x) {
  // Ties go to the later boundary. With extents {0, 7, 14}, x 10 gives column 1 (3 pixels from 7
  // against 4 from 14), and x 11 gives column 2. A negative x gives 0, and x past the end gives
  // the last column.
  const auto after = std::upper_bound(extents.begin(), extents.end(), x);
  if (after == extents.begin()) return 0;
  if (after == extents.end()) return extents.size() - 1;
  const auto before = after - 1;
  return static_cast<size_t>((x - *before < *after - x ? before : after) - extents.begin());
}

RECT Client(const Memo& memo) {
  RECT client;
  GetClientRect(memo.window, &client);
  return client;
}

// Lines the view shows whole, at least one.
size_t Rows(const Memo& memo) {
  const RECT client = Client(memo);
  // Integer division leaves out a partly shown line; the minimum of one keeps a zero-height view
  // from giving zero rows.
  return static_cast<size_t>(std::max(1L, (client.bottom - client.top) / memo.line_height));
}

int TextWidth(const Memo& memo) {
  const RECT client = Client(memo);
  return std::max(1, static_cast<int>(client.right - client.left) - 2 * kMargin);
}

size_t LastTop(const Memo& memo) {
  const size_t rows = Rows(memo);
  // The last line may stand at the bottom row: 100 lines in 30 rows give a last top of 70.
  return memo.lines.Count() > rows ? memo.lines.Count() - rows : 0;
}

// The extra pixel lets the caret after the widest line's last character come into view.
int LastLeft(const Memo& memo) { return std::max(0, memo.widest + 1 - TextWidth(memo)); }

SCROLLINFO ScrollInfo(UINT mask) {
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = mask;
  return info;
}

void UpdateBars(Memo& memo) {
  // Resizes, font changes and edits can shrink the ranges, so top and left are pulled back in
  // before the bars are set.
  memo.top = std::min(memo.top, LastTop(memo));
  memo.left = std::clamp(memo.left, 0, LastLeft(memo));
  // SIF_DISABLENOSCROLL keeps a bar shown but disabled when everything fits. The page is the row
  // count, so the thumb spans the view.
  SCROLLINFO vertical = ScrollInfo(SIF_ALL | SIF_DISABLENOSCROLL);
  vertical.nMax = static_cast<int>(std::min<size_t>(memo.lines.Count() - 1, INT_MAX));
  vertical.nPage = static_cast<UINT>(Rows(memo));
  vertical.nPos = static_cast<int>(memo.top);
  SetScrollInfo(memo.window, SB_VERT, &vertical, TRUE);
  SCROLLINFO horizontal = ScrollInfo(SIF_ALL | SIF_DISABLENOSCROLL);
  horizontal.nMax = memo.widest;
  horizontal.nPage = static_cast<UINT>(TextWidth(memo));
  horizontal.nPos = memo.left;
  SetScrollInfo(memo.window, SB_HORZ, &horizontal, TRUE);
}

void PlaceCaret(const Memo& memo) {
  // The caret exists only while the memo has the focus; MakeCaret creates it and WM_KILLFOCUS
  // destroys it.
  if (GetFocus() != memo.window) return;
  // A caret off the view is put a line height above and left of the client area, so it stays
  // created but unseen.
  int x = -memo.line_height;
  int y = -memo.line_height;
  if (memo.caret.line >= memo.top && memo.caret.line - memo.top <= Rows(memo)) {
    x = kMargin - memo.left + ExtentsOf(memo, memo.caret.line)[memo.caret.column];
    y = static_cast<int>(memo.caret.line - memo.top) * memo.line_height;
  }
  SetCaretPos(x, y);
}

// The system's caret, of the width the user set, where the memo's stands.
void MakeCaret(const Memo& memo) {
  DWORD width = 1;
  SystemParametersInfoW(SPI_GETCARETWIDTH, 0, &width, 0);
  // The caret is as tall as a line. WM_SETFONT makes it again when the height changes.
  CreateCaret(memo.window, nullptr, static_cast<int>(width), memo.line_height);
  PlaceCaret(memo);
  ShowCaret(memo.window);
}

void Redraw(Memo& memo) {
  UpdateBars(memo);
  InvalidateRect(memo.window, nullptr, FALSE);
  PlaceCaret(memo);
}

void MeasureWidest(Memo& memo) {
  const FontDc dc(memo);
  memo.widest = 0;
  // Measures only the lines that memo.lines.Longest picks, rather than every line.
  for (size_t line : memo.lines.Longest(kMeasuredLines)) {
    memo.widest = std::max(memo.widest, Extents(dc, memo.lines.Line(line), memo.tab_width).back());
  }
}

// The lines from `first` to `last`, just edited, widen the range where they are wider.
void Widen(Memo& memo, size_t first, size_t last) {
  // A large edit measures again from the picked lines. Otherwise the width only grows here, and it
  // shrinks only through MeasureWidest (undo, reset, font).
  if (last - first > kMeasuredEdit) {
    MeasureWidest(memo);
    return;
  }
  const FontDc dc(memo);
  for (size_t line = first; line <= last; ++line) {
    memo.widest = std::max(memo.widest, Extents(dc, memo.lines.Line(line), memo.tab_width).back());
  }
}

// Scrolls so that the caret shows: a line at a time up and down, a third of the view sideways.
void ScrollToCaret(Memo& memo) {
  const size_t rows = Rows(memo);
  if (memo.caret.line < memo.top) memo.top = memo.caret.line;
  if (memo.caret.line >= memo.top + rows) memo.top = memo.caret.line - rows + 1;
  const int x = ExtentsOf(memo, memo.caret.line)[memo.caret.column];
  const int width = TextWidth(memo);
  if (x < memo.left) memo.left = std::max(0, x - width / 3);
  // The caret lands two thirds across: with a width of 300, a left of 0 and x 350, left becomes
  // 150.
  if (x >= memo.left + width) memo.left = x - width * 2 / 3;
  // Raising the widest to the caret's x lets LastLeft allow the left just chosen.
  memo.widest = std::max(memo.widest, x);
}

void Moved(Memo& memo, bool extend) {
  // Without `extend` the anchor follows the caret, so nothing stays selected; with it the
  // selection grows or shrinks.
  if (!extend) memo.anchor = memo.caret;
  ScrollToCaret(memo);
  Redraw(memo);
}

void Edited(Memo& memo, Position from, Position to) {
  memo.anchor = memo.caret = to;
  // The column changed by typing, so the next Up or Down measures its goal again.
  memo.goal_x = -1;
  Widen(memo, from.line, to.line);
  ScrollToCaret(memo);
  Redraw(memo);
}

// The selection, or what the caret stands before, replaced by `text`.
void Type(Memo& memo, std::wstring_view text, bool typing) {
  if (ReadOnly(memo)) return;
  const Position from = From(memo);
  // Replace answers where the new text ends, and the caret goes there.
  Edited(memo, from, memo.lines.Replace(from, To(memo), text, typing));
}

void Erase(Memo& memo, Position from, Position to) {
  if (ReadOnly(memo)) return;
  if (to < from) std::swap(from, to);
  Edited(memo, from, memo.lines.Replace(from, to, L""));
}

// One character back or on, a surrogate pair as one, across line ends.
Position Step(const Memo& memo, Position at, bool forward) {
  // At the text's very start or end the position comes back unchanged.
  const std::wstring line = memo.lines.Line(at.line);
  if (forward) {
    if (at.column < line.size()) {
      ++at.column;
      // A step onto a low surrogate goes one further, so a pair is never split.
      if (at.column < line.size() && IS_LOW_SURROGATE(line[at.column])) ++at.column;
    } else if (at.line + 1 < memo.lines.Count()) {
      at = {at.line + 1, 0};
    }
  } else if (at.column > 0) {
    --at.column;
    if (at.column > 0 && IS_LOW_SURROGATE(line[at.column])) --at.column;
  } else if (at.line > 0) {
    at = {at.line - 1, memo.lines.Line(at.line - 1).size()};
  }
  return at;
}

Position WordStep(const Memo& memo, Position at, bool forward) {
  const std::wstring line = memo.lines.Line(at.line);
  if (forward) {
    // At a line's end, a word step crosses to the next line as one character step would.
    if (at.column == line.size()) return Step(memo, at, true);
    return {at.line, WordAfter(line, at.column)};
  }
  if (at.column == 0) return Step(memo, at, false);
  return {at.line, WordBefore(line, at.column)};
}

// The caret `lines` up or down, as near as may be to where it stood across.
void MoveUpDown(Memo& memo, long long lines, bool extend) {
  // The goal holds across Up, Down, PageUp and PageDown: going down from column 40 through a short
  // line comes back to about the same x on a longer one.
  if (memo.goal_x < 0) memo.goal_x = ExtentsOf(memo, memo.caret.line)[memo.caret.column];
  const auto last = static_cast<long long>(memo.lines.Count() - 1);
  const auto line =
      static_cast<size_t>(std::clamp(static_cast<long long>(memo.caret.line) + lines, 0LL, last));
  memo.caret = {line, ColumnAt(ExtentsOf(memo, line), memo.goal_x)};
  Moved(memo, extend);
}

void Copy(const Memo& memo) {
  if (Selected(memo)) PutOnClipboard(memo.window, memo.lines.Text(From(memo), To(memo), L"\r\n"));
}

void Cut(Memo& memo) {
  if (ReadOnly(memo) || !Selected(memo)) return;
  Copy(memo);
  Erase(memo, From(memo), To(memo));
}

void Paste(Memo& memo) {
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT)) return;
  Type(memo, ClipboardText(memo.window), false);
}

void SelectAll(Memo& memo) {
  // The anchor goes to the text's start and the caret to its end, which also scrolls to the end.
  memo.anchor = {};
  memo.caret = memo.lines.End();
  Moved(memo, true);
}

void Undo(Memo& memo, bool redo) {
  if (ReadOnly(memo) || !(redo ? memo.lines.CanRedo() : memo.lines.CanUndo())) return;
  memo.anchor = memo.caret = redo ? memo.lines.Redo() : memo.lines.Undo();
  // An undo or redo may touch any lines, so the widest line is measured again.
  MeasureWidest(memo);
  Moved(memo, false);
}

// Backspace and Delete: the selection, else the character before or after the caret.
void EraseOne(Memo& memo, bool forward) {
  if (Selected(memo)) {
    Erase(memo, From(memo), To(memo));
    return;
  }
  // At the text's start or end Step gives the caret back, so the range is empty.
  Erase(memo, memo.caret, Step(memo, memo.caret, forward));
}

bool Pressed(int key) { return GetKeyState(key) < 0; }

// Returns whether the key was the memo's: the others go on to the system.
bool KeyDown(Memo& memo, WPARAM key) {
  const bool shift = Pressed(VK_SHIFT);
  const bool control = Pressed(VK_CONTROL);
  const auto rows = static_cast<long long>(Rows(memo));
  // Only the keys that move vertically keep the remembered x.
  if (key != VK_UP && key != VK_DOWN && key != VK_PRIOR && key != VK_NEXT) memo.goal_x = -1;
  switch (key) {
    case VK_LEFT:
    case VK_RIGHT: {
      const bool forward = key == VK_RIGHT;
      // Left or Right with a selection and no Shift goes to its near edge without a step.
      if (Selected(memo) && !shift) {
        memo.caret = forward ? To(memo) : From(memo);
      } else {
        memo.caret =
            control ? WordStep(memo, memo.caret, forward) : Step(memo, memo.caret, forward);
      }
      Moved(memo, shift);
      break;
    }
    case VK_UP:
    case VK_DOWN:
      MoveUpDown(memo, key == VK_UP ? -1 : 1, shift);
      break;
    case VK_PRIOR:
    case VK_NEXT: {
      // The view scrolls by a page first, then the caret moves by the same rows, so it keeps its
      // row on screen until an end clamps both.
      const long long by = key == VK_PRIOR ? -rows : rows;
      const auto top = static_cast<long long>(memo.top) + by;
      memo.top = static_cast<size_t>(std::clamp(top, 0LL, static_cast<long long>(LastTop(memo))));
      MoveUpDown(memo, by, shift);
      break;
    }
    case VK_HOME:
      memo.caret = control ? Position{} : Position{memo.caret.line, 0};
      Moved(memo, shift);
      break;
    case VK_END:
      memo.caret = control ? memo.lines.End()
                           : Position{memo.caret.line, memo.lines.Line(memo.caret.line).size()};
      Moved(memo, shift);
      break;
    case VK_DELETE:
      if (shift) {
        Cut(memo);
      } else {
        EraseOne(memo, true);
      }
      break;
    // Ctrl+Insert copies and Shift+Insert pastes, as in the system's edit box.
    case VK_INSERT:
      if (control) Copy(memo);
      if (shift) Paste(memo);
      break;
    default:
      // Unhandled keys go on to DefWindowProcW.
      return false;
  }
  return true;
}

void Character(Memo& memo, wchar_t c) {
  switch (c) {
    // The keyboard gives Ctrl+letter as that letter's control code.
    case 1:  // Ctrl+A
      SelectAll(memo);
      return;
    case 3:  // Ctrl+C
      Copy(memo);
      return;
    case 22:  // Ctrl+V
      Paste(memo);
      return;
    case 24:  // Ctrl+X
      Cut(memo);
      return;
    case 25:  // Ctrl+Y
      Undo(memo, true);
      return;
    case 26:  // Ctrl+Z
      Undo(memo, false);
      return;
    case L'\b':
      EraseOne(memo, false);
      return;
    case L'\r':
      // Enter types a CRLF pair, which is the same line end that paste and WM_GETTEXT use.
      Type(memo, L"\r\n", false);
      return;
  }
  // Other control characters (Esc, Ctrl+letters) type nothing.
  if (c >= L' ' && c != 0x7F) Type(memo, std::wstring_view(&c, 1), true);
}

// The place in the text under a point of the client area; above or below it, the line the
// view would scroll to.
Position PositionAt(const Memo& memo, POINT point) {
  // Division truncates toward zero, so a point just above the view takes one line off: y -5 with a
  // line height of 16 gives the line before the top.
  long long line = static_cast<long long>(memo.top) +
                   (point.y < 0 ? point.y / memo.line_height - 1 : point.y / memo.line_height);
  line = std::clamp(line, 0LL, static_cast<long long>(memo.lines.Count() - 1));
  const auto at = static_cast<size_t>(line);
  return {at, ColumnAt(ExtentsOf(memo, at), point.x - kMargin + memo.left)};
}

// While a drag holds the mouse: the caret under it, the view scrolled toward it where it is
// past the edge.
void Drag(Memo& memo, POINT point) {
  const RECT client = Client(memo);
  const bool outside = !PtInRect(&client, point);
  if (outside) {
    // Outside the view the timer keeps calling Drag, so the view scrolls on while the mouse stands
    // still.
    SetTimer(memo.window, kDragTimer, kDragInterval, nullptr);
  } else {
    KillTimer(memo.window, kDragTimer);
  }
  memo.caret = PositionAt(memo, point);
  Moved(memo, true);
}

void ShowMenu(Memo& memo, LPARAM at) {
  SetFocus(memo.window);
  POINT point{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  // From the keyboard (Shift+F10, the menu key): at the caret.
  if (at == -1) {
    GetCaretPos(&point);
    point.y += memo.line_height;
    ClientToScreen(memo.window, &point);
  }
  const bool editable = !ReadOnly(memo);
  const bool selected = Selected(memo);
  HMENU menu = CreatePopupMenu();
  const auto add = [menu](const std::string& caption, UINT command, bool enabled) {
    AppendMenuW(menu, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), command,
                Wide(caption).c_str());
  };
  add(memo.menu.undo, kUndo, editable && memo.lines.CanUndo());
  add(memo.menu.redo, kRedo, editable && memo.lines.CanRedo());
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(memo.menu.cut, kCut, editable && selected);
  add(memo.menu.copy, kCopy, selected);
  add(memo.menu.paste, kPaste, editable && IsClipboardFormatAvailable(CF_UNICODETEXT));
  add(memo.menu.erase, kErase, editable && selected);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(memo.menu.select_all, kSelectAll, !memo.lines.Empty());
  // TPM_RETURNCMD with TPM_NONOTIFY answers the chosen command instead of posting WM_COMMAND; 0
  // means nothing was chosen.
  const auto command =
      static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                       point.x, point.y, 0, memo.window, nullptr));
  DestroyMenu(menu);
  switch (command) {
    case kUndo:
      Undo(memo, false);
      break;
    case kRedo:
      Undo(memo, true);
      break;
    case kCut:
      Cut(memo);
      break;
    case kCopy:
      Copy(memo);
      break;
    case kPaste:
      Paste(memo);
      break;
    case kErase:
      // Erase is checked again here, where Cut and Paste check for themselves.
      if (editable && selected) Erase(memo, From(memo), To(memo));
      break;
    case kSelectAll:
      SelectAll(memo);
      break;
  }
}

void Paint(const Memo& memo, HDC dc, const RECT& client) {
  const bool enabled = IsWindowEnabled(memo.window);
  const bool focused = GetFocus() == memo.window;
  // A box that takes no typing has the face colour behind its text, as the system's has.
  const int back = enabled && !ReadOnly(memo) ? COLOR_WINDOW : COLOR_BTNFACE;
  FillRect(dc, &client, GetSysColorBrush(back));
  SelectObject(dc, FontDc::Font(memo));
  SetBkMode(dc, TRANSPARENT);
  const Position from = From(memo);
  const Position to = To(memo);
  // The selection shows only while the memo has the focus, unlike the system's edit box with
  // ES_NOHIDESEL.
  const bool show_selection = focused && from != to;
  const int width = client.right - client.left;

  for (size_t row = 0;; ++row) {
    const size_t i = memo.top + row;
    const int y = static_cast<int>(row) * memo.line_height;
    // Whole lines only, as the system's edit box shows them.
    if (i >= memo.lines.Count() || (row > 0 && y + memo.line_height > client.bottom)) break;
    const std::wstring line = memo.lines.Line(i);
    const std::vector<int> x = Extents(dc, line, memo.tab_width);
    const int origin = kMargin - memo.left;
    // Only the characters that show are drawn, from a run's start.
    const size_t first =
        static_cast<size_t>(std::upper_bound(x.begin(), x.end(), memo.left - kMargin) - x.begin());
    const size_t begin = first > 0 ? first - 1 : 0;
    const auto end =
        static_cast<size_t>(std::lower_bound(x.begin(), x.end(), memo.left + width) - x.begin());
    const size_t last = std::min(end, line.size());
    const auto draw = [&](COLORREF colour) {
      SetTextColor(dc, colour);
      for (size_t at = begin; at < last;) {
        // Tabs draw nothing, because x already places the text after them.
        if (line[at] == L'\t') {
          ++at;
          continue;
        }
        const size_t run = std::min(line.find(L'\t', at), last);
        ExtTextOutW(dc, origin + x[at], y, 0, nullptr, line.data() + at,
                    static_cast<UINT>(run - at), nullptr);
        at = run;
      }
    };
    draw(GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    // The selected part is drawn again, clipped to the marked rectangle, in highlight colours over
    // the normal text.
    if (show_selection && i >= from.line && i <= to.line) {
      const size_t s = i == from.line ? from.column : 0;
      const size_t e = i == to.line ? to.column : line.size();
      const RECT marked{origin + x[s], y, origin + x[e], y + memo.line_height};
      const int saved = SaveDC(dc);
      IntersectClipRect(dc, marked.left, marked.top, marked.right, marked.bottom);
      FillRect(dc, &marked, GetSysColorBrush(COLOR_HIGHLIGHT));
      draw(GetSysColor(COLOR_HIGHLIGHTTEXT));
      RestoreDC(dc, saved);
    }
  }
}

void PaintBuffered(const Memo& memo) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(memo.window, &paint);
  const RECT client = Client(memo);
  // Drawing into a memory bitmap, then one blit, avoids flicker, and WM_ERASEBKGND is answered
  // with 1 to stop a separate erase.
  HDC buffer = CreateCompatibleDC(dc);
  HBITMAP bitmap =
      CreateCompatibleBitmap(dc, std::max(1L, client.right), std::max(1L, client.bottom));
  HGDIOBJ before = SelectObject(buffer, bitmap);
  HGDIOBJ font_before = GetCurrentObject(buffer, OBJ_FONT);
  Paint(memo, buffer, client);
  BitBlt(dc, 0, 0, client.right, client.bottom, buffer, 0, 0, SRCCOPY);
  // Paint selected a font into the buffer DC; the earlier one goes back before the DC is deleted.
  SelectObject(buffer, font_before);
  SelectObject(buffer, before);
  DeleteObject(bitmap);
  DeleteDC(buffer);
  EndPaint(memo.window, &paint);
}

void SetFont(Memo& memo, HFONT font) {
  memo.font = font;
  const FontDc dc(memo);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  // A null font measures with the stock system font through FontDc.
  memo.line_height = std::max(1, static_cast<int>(metrics.tmHeight));
  // Tab stops every eight average characters, as the system's edit box has them.
  memo.tab_width = std::max(1, 8 * static_cast<int>(metrics.tmAveCharWidth));
}

void Scroll(Memo& memo, int bar, WPARAM request) {
  SCROLLINFO info = ScrollInfo(SIF_ALL);
  GetScrollInfo(memo.window, bar, &info);
  const bool vertical = bar == SB_VERT;
  // Sideways a line step is the average character width, because tab_width is eight of them.
  const int line = vertical ? 1 : std::max(1, memo.tab_width / 8);
  const int page = static_cast<int>(info.nPage);
  long long at = vertical ? static_cast<long long>(memo.top) : memo.left;
  switch (LOWORD(request)) {
    case SB_LINEUP:
      at -= line;
      break;
    case SB_LINEDOWN:
      at += line;
      break;
    case SB_PAGEUP:
      at -= page;
      break;
    case SB_PAGEDOWN:
      at += page;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      // The 32-bit place, where the message's word holds 16 bits.
      at = info.nTrackPos;
      break;
    case SB_TOP:
      at = 0;
      break;
    case SB_BOTTOM:
      // SB_BOTTOM gives a value larger than any range, which the clamp below brings to the last
      // top or left.
      at = LLONG_MAX / 2;
      break;
    default:
      return;
  }
  if (vertical) {
    memo.top = static_cast<size_t>(std::clamp(at, 0LL, static_cast<long long>(LastTop(memo))));
  } else {
    memo.left = static_cast<int>(std::clamp(at, 0LL, static_cast<long long>(LastLeft(memo))));
  }
  Redraw(memo);
}

void Wheel(Memo& memo, int delta) {
  UINT per_notch = 3;
  SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &per_notch, 0);
  memo.wheel += delta;
  // Partial turns add up: two deltas of 60 make one notch. With 3 lines a notch the view then
  // moves 3 lines up, because a positive delta scrolls back.
  const int notches = memo.wheel / WHEEL_DELTA;
  memo.wheel %= WHEEL_DELTA;
  if (notches == 0) return;
  const long long by = per_notch == WHEEL_PAGESCROLL ? -notches * static_cast<long long>(Rows(memo))
                                                     : -notches * static_cast<long long>(per_notch);
  const long long top = static_cast<long long>(memo.top) + by;
  memo.top = static_cast<size_t>(std::clamp(top, 0LL, static_cast<long long>(LastTop(memo))));
  Redraw(memo);
}

// The text's offsets as the edit box counts them: a line end is two characters.
size_t OffsetOf(const Memo& memo, Position at) {
  // For lines "ab" and "cde", {1, 1} gives 1 + (2 + 2) = 5. The walk costs one step for each line
  // above.
  size_t offset = at.column;
  for (size_t i = 0; i < at.line; ++i) offset += memo.lines.Line(i).size() + 2;
  return offset;
}

Position PositionOf(const Memo& memo, size_t offset) {
  for (size_t i = 0; i < memo.lines.Count(); ++i) {
    const size_t length = memo.lines.Line(i).size();
    if (offset <= length) return {i, offset};
    // An offset inside a line end lands at the next line's start: with lines "ab" and "cd",
    // offsets 3 and 4 both give {1, 0}. An offset past the text gives its end.
    offset -= std::min(offset, length + 2);
  }
  return memo.lines.End();
}

size_t TextLength(const Memo& memo) { return OffsetOf(memo, memo.lines.End()); }

sheaf::LineList LinesOfText(std::wstring_view text) {
  sheaf::LineList lines;
  if (text.empty()) return lines;
  for (size_t at = 0;;) {
    // CR, LF and CRLF each end a line. "a\r\nb\n" gives "a", "b" and an empty last line, while
    // empty text gives no lines.
    const size_t end = std::min(text.find_first_of(L"\r\n", at), text.size());
    lines.Add(Utf8(text.substr(at, end - at)));
    if (end == text.size()) break;
    at = end + (text.compare(end, 2, L"\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

void Reset(Memo& memo, std::shared_ptr<const sheaf::LineList> lines) {
  memo.lines.Reset(std::move(lines));
  // Caret, selection, scrolling and the remembered x all go back to the start for the new text.
  memo.caret = memo.anchor = {};
  memo.top = 0;
  memo.left = 0;
  memo.goal_x = -1;
  MeasureWidest(memo);
  Redraw(memo);
}

LRESULT CALLBACK MemoProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(new Memo(window)));
  }
  auto* state = reinterpret_cast<Memo*>(GetWindowLongPtrW(window, 0));
  // Messages that come before WM_NCCREATE find no state and go to DefWindowProcW.
  if (state == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  Memo& memo = *state;
  switch (message) {
    case WM_NCDESTROY:
      // The pointer is cleared before the delete, so no later message reaches freed state.
      SetWindowLongPtrW(window, 0, 0);
      delete state;
      return 0;
    case WM_GETDLGCODE: {
      // Enter types a line end; Tab and Esc are left to the window.
      const auto* asked = reinterpret_cast<const MSG*>(lparam);
      const bool enter =
          asked != nullptr && asked->message == WM_KEYDOWN && asked->wParam == VK_RETURN;
      // DLGC_WANTMESSAGE only for Enter keeps it from pressing the dialog's default button.
      return DLGC_WANTCHARS | DLGC_WANTARROWS | (enter ? DLGC_WANTMESSAGE : 0);
    }
    case WM_PAINT:
      PaintBuffered(memo);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      Redraw(memo);
      return 0;
    case WM_SETFONT:
      SetFont(memo, reinterpret_cast<HFONT>(wparam));
      MeasureWidest(memo);
      // A caret as tall as the new font's lines.
      if (GetFocus() == window) {
        DestroyCaret();
        MakeCaret(memo);
      }
      // The low word of lParam asks for a repaint, as WM_SETFONT defines it.
      if (LOWORD(lparam)) Redraw(memo);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(memo.font);
    case WM_SETFOCUS:
      MakeCaret(memo);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_KILLFOCUS:
      DestroyCaret();
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_ENABLE:
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_KEYDOWN:
      if (KeyDown(memo, wparam)) return 0;
      break;
    // Shift+F10 opens the context menu here, as the system's edit box does, and F10 alone goes
    // on to the window's menu.
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      if (wparam == VK_F10 && Pressed(VK_SHIFT)) {
        if (message == WM_SYSKEYDOWN) ShowMenu(memo, -1);
        return 0;
      }
      break;
    case WM_CHAR:
      Character(memo, static_cast<wchar_t>(wparam));
      return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(window);
      memo.goal_x = -1;
      // A Shift-click keeps the anchor and extends the selection to the click.
      memo.caret = PositionAt(memo, {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      Moved(memo, (wparam & MK_SHIFT) != 0);
      memo.dragging = true;
      SetCapture(window);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      // The class has CS_DBLCLKS, so a double-click selects the word around the point.
      const Position at = PositionAt(memo, {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      const auto [begin, end] = WordAround(memo.lines.Line(at.line), at.column);
      memo.anchor = {at.line, begin};
      memo.caret = {at.line, end};
      Moved(memo, true);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (memo.dragging) Drag(memo, {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      return 0;
    case WM_TIMER:
      if (wparam == kDragTimer && memo.dragging) {
        POINT point;
        GetCursorPos(&point);
        ScreenToClient(window, &point);
        Drag(memo, point);
      }
      return 0;
    case WM_LBUTTONUP:
      if (memo.dragging) ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED:
      // Capture ends on button up or when another window takes it, and the drag stops either way.
      memo.dragging = false;
      KillTimer(window, kDragTimer);
      return 0;
    case WM_RBUTTONDOWN:
      SetFocus(window);
      return 0;
    case WM_CONTEXTMENU:
      ShowMenu(memo, lparam);
      return 0;
    case WM_MOUSEWHEEL:
      Wheel(memo, GET_WHEEL_DELTA_WPARAM(wparam));
      return 0;
    case WM_VSCROLL:
      Scroll(memo, SB_VERT, wparam);
      return 0;
    case WM_HSCROLL:
      Scroll(memo, SB_HORZ, wparam);
      return 0;
    case WM_COPY:
      Copy(memo);
      return 0;
    case WM_CUT:
      Cut(memo);
      return 0;
    case WM_PASTE:
      Paste(memo);
      return 0;
    case WM_CLEAR:
      if (Selected(memo)) Erase(memo, From(memo), To(memo));
      return 0;
    case WM_UNDO:
    case EM_UNDO:
      Undo(memo, false);
      return TRUE;
    case EM_CANUNDO:
      return memo.lines.CanUndo();
    case EM_SETREADONLY: {
      const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
      SetWindowLongPtrW(window, GWL_STYLE, wparam ? style | ES_READONLY : style & ~ES_READONLY);
      InvalidateRect(window, nullptr, FALSE);
      return TRUE;
    }
    case WM_SETTEXT:
      // A null lParam sets empty text.
      Reset(memo, std::make_shared<const sheaf::LineList>(
                      LinesOfText(lparam != 0 ? reinterpret_cast<const wchar_t*>(lparam) : L"")));
      return TRUE;
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(TextLength(memo));
    case WM_GETTEXT: {
      // wParam is the buffer's size in characters with its terminator. The answer is the count
      // copied without it.
      if (wparam == 0) return 0;
      const std::wstring text = memo.lines.Text({}, memo.lines.End(), L"\r\n");
      const size_t length = std::min<size_t>(text.size(), wparam - 1);
      auto* buffer = reinterpret_cast<wchar_t*>(lparam);
      std::copy_n(text.data(), length, buffer);
      buffer[length] = L'\0';
      return static_cast<LRESULT>(length);
    }
    case EM_GETLINECOUNT:
      return static_cast<LRESULT>(memo.lines.Count());
    case EM_GETLINE: {
      if (wparam >= memo.lines.Count()) return 0;
      auto* buffer = reinterpret_cast<wchar_t*>(lparam);
      const std::wstring line = memo.lines.Line(wparam);
      // On entry the first WORD of the buffer holds its size. The line is copied without a
      // terminator, and the count copied is the answer.
      const size_t length = std::min<size_t>(line.size(), *reinterpret_cast<const WORD*>(buffer));
      std::copy_n(line.data(), length, buffer);
      return static_cast<LRESULT>(length);
    }
    case EM_GETSEL: {
      const size_t from = OffsetOf(memo, From(memo));
      const size_t to = OffsetOf(memo, To(memo));
      if (wparam != 0) *reinterpret_cast<DWORD*>(wparam) = static_cast<DWORD>(from);
      if (lparam != 0) *reinterpret_cast<DWORD*>(lparam) = static_cast<DWORD>(to);
      // The pointers get the full offsets, while the answer holds each clamped to 16 bits.
      return MAKELRESULT(std::min<size_t>(from, 0xFFFF), std::min<size_t>(to, 0xFFFF));
    }
    case EM_SETSEL: {
      const auto start = static_cast<int>(wparam);
      const auto end = static_cast<int>(lparam);
      // -1 to start leaves the caret and selects nothing; -1 to end reaches the text's end.
      if (start < 0) {
        memo.anchor = memo.caret;
      } else {
        memo.anchor = PositionOf(memo, static_cast<size_t>(start));
        memo.caret = end < 0 ? memo.lines.End() : PositionOf(memo, static_cast<size_t>(end));
      }
      Moved(memo, true);
      return 0;
    }
    case EM_LINEINDEX: {
      // A negative wParam means the caret's line; a line past the last answers -1.
      const size_t line = static_cast<int>(wparam) < 0 ? memo.caret.line : wparam;
      if (line >= memo.lines.Count()) return -1;
      return static_cast<LRESULT>(OffsetOf(memo, {line, 0}));
    }
    case EM_POSFROMCHAR: {
      const Position at = PositionOf(memo, wparam);
      const int x = kMargin - memo.left + ExtentsOf(memo, at.line)[at.column];
      const auto y =
          (static_cast<long long>(at.line) - static_cast<long long>(memo.top)) * memo.line_height;
      // x and y go back as 16-bit words, so a y above the view comes through as a word's low bits.
      return MAKELRESULT(static_cast<WORD>(x), static_cast<WORD>(y));
    }
    case EM_CHARFROMPOS: {
      const Position at = PositionAt(memo, {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      return MAKELRESULT(std::min<size_t>(OffsetOf(memo, at), 0xFFFF),
                         std::min<size_t>(at.line, 0xFFFF));
    }
    case EM_REPLACESEL:
      Type(memo, lparam != 0 ? reinterpret_cast<const wchar_t*>(lparam) : L"", false);
      return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void Register() {
  // Registers the class once per process. The extra window bytes hold the Memo pointer at index 0.
  [[maybe_unused]] static const bool registered = [] {
    WNDCLASSEXW memo_class{};
    memo_class.cbSize = sizeof(memo_class);
    memo_class.style = CS_DBLCLKS;
    memo_class.lpfnWndProc = MemoProcedure;
    memo_class.cbWndExtra = sizeof(Memo*);
    memo_class.hInstance = GetModuleHandleW(nullptr);
    memo_class.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
    memo_class.lpszClassName = kMemoClass;
    return RegisterClassExW(&memo_class) != 0;
  }();
}

}  // namespace

HWND NewMemo(const TForm& parent) {
  Register();
  // The edit box's styles say what the box is to tools that read them.
  HWND memo = NewControl(parent, kMemoClass,
                         WS_TABSTOP | WS_BORDER | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE |
                             ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN);
  // Sets the scroll bars for the empty text before the caller shows the memo.
  Redraw(MemoOf(memo));
  return memo;
}

void ResetMemo(HWND memo, std::shared_ptr<const sheaf::LineList> lines) {
  Reset(MemoOf(memo), std::move(lines));
}

void SetMemoMenuWords(HWND memo, MemoMenuWords words) { MemoOf(memo).menu = std::move(words); }

size_t MemoLineCount(HWND memo) {
  const Memo& state = MemoOf(memo);
  // An empty memo counts as no lines here, whatever Count gives.
  return state.lines.Empty() ? 0 : state.lines.Count();
}

std::wstring MemoLine(HWND memo, size_t i) { return MemoOf(memo).lines.Line(i); }

}  // namespace forms
