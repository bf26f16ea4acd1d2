#pragma once

#include <memory>
#include <string>

#include "base/line_list.h"
#include "base/windows_api.h"
#include "gui/forms/controls.h"

namespace forms {

// The window class of the program's memo. It draws the lines that show from the program's own
// storage, so that a box of millions of lines fills at once, and edits them as the system's
// multi-line edit box does: its keys, clipboard, context menu and scroll bars, with no wrapping.
// It answers the edit box's messages for its text (WM_GETTEXT, WM_SETTEXT, EM_GETLINECOUNT,
// EM_GETLINE, EM_LINEINDEX, EM_SETSEL, EM_GETSEL, EM_REPLACESEL, EM_POSFROMCHAR, EM_CHARFROMPOS,
// EM_SETREADONLY, the clipboard and undo).
inline constexpr wchar_t kMemoClass[] = L"SheafwrightMemo";

// A memo of `parent`'s, empty, in the form's font.
HWND NewMemo(const TForm& parent);
// The memo holds `lines` in place of its text, with nothing to undo, the caret and view at
// the start.
void ResetMemo(HWND memo, std::shared_ptr<const sheaf::LineList> lines);
void SetMemoMenuWords(HWND memo, MemoMenuWords words);
// What the memo holds, as shown and edited: no line in an empty one.
size_t MemoLineCount(HWND memo);
std::wstring MemoLine(HWND memo, size_t i);

}  // namespace forms
