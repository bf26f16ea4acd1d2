#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gui/forms/controls.h"

// What the window tests see of a backend's native window: the same questions on each platform,
// answered from the native controls themselves.
namespace sheaf::test_support::probe {

// Set-up of the test program once the application exists.
void Prepare();
// After Show: lets the platform activate the window and handle what is pending.
void Settle(forms::TForm& form);

enum class Kind { kMemo, kEdit, kLabel, kButton, kOther };
Kind KindOf(const forms::TControl& control);

struct Place {
  int left, top, width, height;
  bool operator==(const Place&) const = default;
};
// In the parent's client area, in 96-dpi pixels.
Place PlaceOf(const forms::TControl& control);
// The size of a label's text in its font.
Place TextPlace(const forms::TControl& label);
// The width of a control's text in its font, and the frame a button draws inside its edge.
int TextWidth(const forms::TControl& control);
int ButtonFrame(const forms::TButton& button);
bool IsChildOf(const forms::TControl& control, const forms::TForm& form);

// The shown text of a button, label or path box, in UTF-8.
std::string Text(const forms::TControl& control);
// Clicked as a user clicks it.
void Click(forms::TButton& button);
// The controls Tab reaches, one after another, from `first` on, among `controls`.
std::vector<const forms::TControl*> TabWalk(const forms::TForm& form,
                                            const std::vector<const forms::TControl*>& controls,
                                            const forms::TControl& first, size_t steps);

bool IsVisible(const forms::TForm& form);
bool IsEnabled(const forms::TControl& control);
// Resizes the window as a user drags its frame, to this outer size.
void Resize(forms::TForm& form, int width, int height);
bool WaitCursorShown();
// The window's close button.
void CloseButton(forms::TForm& form);
// Runs the message loop, doing `action` from inside it; ends the loop with 1 after ten
// seconds should nothing end it.
int RunLoopDoing(const std::function<void()>& action);
// Handles the window's messages as its loop does, waiting for more, until `done` says so; false
// if it has not after twenty seconds.
bool RunLoopUntil(const std::function<bool()>& done);
// Esc, as a user presses it in the control that has the focus.
void PressEscape(forms::TForm& form);
// Does `action` once from inside the next message loop that runs, such as a dialog's, unless
// cancelled before.
void Later(const std::function<void()>& action);
void CancelLater();
// Whether the form takes the user's input now: no dialog of another form holds it.
bool TakesInput(const forms::TForm& form);
// Ctrl+A then Ctrl+C in the memo, as a user types them: what the clipboard then holds, its lines
// separated by LF.
std::string CopyAll(forms::TMemo& memo);

// The keys the memo tests press, and the keys held with them.
enum class Key {
  kHome,
  kEnd,
  kDown,
  kRight,
  kReturn,
  kBackspace,
  kDelete,
  kInsert,
  kA,
  kC,
  kV,
  kX,
  kY,
  kZ
};
enum Held { kNoKey = 0, kShift = 1, kCtrl = 2 };
// A key pressed and released in the memo, which takes the focus first, as a user types it.
void Press(forms::TMemo& memo, Key key, int held = kNoKey);
// Types `text`, UTF-8, a character a keystroke.
void Type(forms::TMemo& memo, std::string_view text);
// Left clicks, as a user clicks, before the character at `column` of `line`; `inside` in its
// middle.
void ClickAt(forms::TMemo& memo, size_t line, size_t column, int held = kNoKey);
void DoubleClickAt(forms::TMemo& memo, size_t line, size_t column);
// The left button pressed before the first of `path`'s characters, moved before each of the
// others in turn, and released at the last.
void DragThrough(forms::TMemo& memo, const std::vector<std::pair<size_t, size_t>>& path);
// What the clipboard holds, its lines separated by LF; and the text put there.
std::string Clipboard();
void SetClipboard(const std::string& text);

// The memo's context menu as it opened, by the mouse or by Shift+F10: each command's caption,
// and those that could be chosen.
struct Menu {
  std::vector<std::string> captions;
  std::vector<std::string> enabled;
};
// Opens the menu, reads it and chooses the command of `caption`.
Menu ChooseFromMenu(forms::TMemo& memo, bool by_keyboard, const std::string& caption);

// What a table draws, row by row and cell by cell, as the native control has it.
std::vector<std::vector<std::string>> RowsOf(const forms::TListView& list);
// A click on a column's header.
void ClickColumn(forms::TListView& list, int column);
// Ctrl+C in the table, after Ctrl+A where `all`, as a user types them: what the clipboard then
// holds, its lines separated by LF.
std::string Copy(forms::TListView& list, bool all);

}  // namespace sheaf::test_support::probe
