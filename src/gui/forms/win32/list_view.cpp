/*
 * Wraps a report-style list-view in virtual mode for TListView. The form's window procedure finds
 * the TListView through the window's user data and hands its notifications to ListViewNotified.
 * That function supplies each cell's text from OnData, raises OnColumnClick and OnSelectItem, and
 * handles Ctrl+A and Ctrl+C. The other methods set columns, the row count and the selection by
 * window messages, and Selected reads the selection back as runs of rows.
 */
#include <algorithm>

#include "gui/forms/controls.h"
#include "gui/forms/win32/dpi.h"
#include "gui/forms/win32/peer.h"
#include "gui/forms/win32/shell_api.h"

namespace forms {

namespace {

// A list-view in virtual mode: it keeps no item, only their count and which are chosen, and
// asks for each cell as it draws it.
std::unique_ptr<WindowPeer> ListViewControl(const TForm& parent) {
  // Single selection is the starting style; SetMultiSelect clears or sets LVS_SINGLESEL later.
  HWND list =
      NewControl(parent, WC_LISTVIEWW,
                 WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_SINGLESEL,
                 WS_EX_CLIENTEDGE);
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER,
               LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  return std::make_unique<WindowPeer>(list);
}

// An `item` of -1 applies the change to every item. Only the state bits in `mask` are touched.
void SetState(HWND list, int item, UINT state, UINT mask) {
  LVITEMW change{};
  change.stateMask = mask;
  change.state = state;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item),
               reinterpret_cast<LPARAM>(&change));
}

}  // namespace

TListView::TListView(TForm& parent) : TControl(&parent, ListViewControl(parent)) {
  // The form's window procedure finds the list of a notification here.
  SetWindowLongPtrW(HandleOf(*this), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

// Widths are given at 96 dpi and scaled to the list's DPI. Column i goes in at index i, so calling
// this again puts the new columns before the ones already there.
void TListView::SetColumns(const std::vector<Column>& columns) {
  HWND list = HandleOf(*this);
  const UINT dpi = DpiOf(list);
  for (size_t i = 0; i < columns.size(); ++i) {
    std::wstring caption = ShownWide(columns[i].caption);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = caption.data();
    column.cx = Scaled(columns[i].width, dpi);
    column.iSubItem = static_cast<int>(i);
    SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
}

void TListView::SetMultiSelect(bool multi) {
  HWND list = HandleOf(*this);
  const LONG_PTR style = GetWindowLongPtrW(list, GWL_STYLE);
  // Only the single-selection bit changes; every other style bit is kept.
  SetWindowLongPtrW(list, GWL_STYLE, multi ? style & ~LVS_SINGLESEL : style | LVS_SINGLESEL);
}

void TListView::SetItemCount(size_t count) {
  HWND list = HandleOf(*this);
  // Deleting forgets every choice at once, where unchoosing each item would take a call an item.
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  // The message takes an int count, so a larger count is cut to INT_MAX rows.
  SendMessageW(list, LVM_SETITEMCOUNT, std::min<size_t>(count, INT_MAX), 0);
}

size_t TListView::ItemCount() const {
  return static_cast<size_t>(SendMessageW(HandleOf(*this), LVM_GETITEMCOUNT, 0, 0));
}

void TListView::Select(size_t row) {
  HWND list = HandleOf(*this);
  // With multi-selection every row is unchosen first. A single-selection list drops its old choice
  // by itself.
  if ((GetWindowLongPtrW(list, GWL_STYLE) & LVS_SINGLESEL) == 0)
    SetState(list, -1, 0, LVIS_SELECTED);
  const UINT chosen = LVIS_SELECTED | LVIS_FOCUSED;
  SetState(list, static_cast<int>(row), chosen, chosen);
  // The selection mark is where a later Shift-click or Shift-arrow range starts.
  SendMessageW(list, LVM_SETSELECTIONMARK, 0, static_cast<LPARAM>(row));
  SendMessageW(list, LVM_ENSUREVISIBLE, row, FALSE);
}

std::vector<TListView::Run> TListView::Selected() const {
  HWND list = HandleOf(*this);
  std::vector<Run> runs;
  // LVM_GETNEXTITEM walks the chosen rows in ascending order from -1 and answers -1 after the
  // last.
  for (LRESULT item = SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED); item >= 0;
       item = SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(item), LVNI_SELECTED)) {
    const auto row = static_cast<size_t>(item);
    // Adjacent rows merge into one run: chosen rows 2, 3, 4 and 7 give {2, 4} and {7, 7}.
    if (!runs.empty() && runs.back().last + 1 == row) {
      runs.back().last = row;
    } else {
      runs.push_back({row, row});
    }
  }
  return runs;
}

LRESULT ListViewNotified(TListView& list, const NMHDR& header) {
  HWND control = HandleOf(list);
  switch (header.code) {
    case LVN_GETDISPINFOW: {
      LVITEMW& item = reinterpret_cast<NMLVDISPINFOW&>(const_cast<NMHDR&>(header)).item;
      // The list may ask only for state or an image, and then no text is written.
      if ((item.mask & LVIF_TEXT) == 0 || item.pszText == nullptr || item.cchTextMax <= 0) break;
      const std::wstring text =
          list.OnData ? Wide(list.OnData(static_cast<size_t>(item.iItem), item.iSubItem))
                      : std::wstring();
      // The text is cut to the buffer less one place for the terminator: with cchTextMax 5,
      // "abcdefg" shows as "abcd". Without OnData every cell is empty.
      const size_t length = std::min(text.size(), static_cast<size_t>(item.cchTextMax - 1));
      std::wmemcpy(item.pszText, text.data(), length);
      item.pszText[length] = L'\0';
      break;
    }
    case LVN_COLUMNCLICK:
      Dispatch(list.OnColumnClick, &list, reinterpret_cast<const NMLISTVIEW&>(header).iSubItem);
      break;
    case LVN_ITEMCHANGED: {
      const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
      // Only a change of the selected bit raises OnSelectItem. A change of focus alone does not.
      if ((change.uChanged & LVIF_STATE) != 0 &&
          ((change.uOldState ^ change.uNewState) & LVIS_SELECTED) != 0) {
        Dispatch(list.OnSelectItem, &list);
      }
      break;
    }
    // A run chosen at once with Shift, in virtual mode.
    case LVN_ODSTATECHANGED:
      Dispatch(list.OnSelectItem, &list);
      break;
    case LVN_KEYDOWN: {
      const WORD key = reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey;
      // GetKeyState is negative only while Ctrl is held, so only Ctrl combinations go on.
      if (GetKeyState(VK_CONTROL) >= 0) break;
      const bool multi = (GetWindowLongPtrW(control, GWL_STYLE) & LVS_SINGLESEL) == 0;
      if (key == 'A' && multi) SetState(control, -1, LVIS_SELECTED, LVIS_SELECTED);
      // Ctrl+C copies the chosen rows' text with a CRLF between them.
      if (key == 'C') PutOnClipboard(control, Wide(list.SelectedText("\r\n")));
      break;
    }
  }
  // Every notification handled here answers 0.
  return 0;
}

}  // namespace forms
