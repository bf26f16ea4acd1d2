// The memo control of our own: its view and scroll bars, as the system's edit box has them.
#include "gui/forms/win32/memo.h"

#include <string>
#include <vector>

#include "dialog.h"
#include "gui/forms/win32/peer.h"
#include "window_fixture.h"

namespace sheaf::test_support {
namespace {

using Lines = std::vector<std::string>;

SCROLLINFO Bar(HWND memo, int bar) {
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  GetScrollInfo(memo, bar, &info);
  return info;
}

int WidthOf(HWND memo, const std::wstring& text) {
  HDC dc = GetDC(memo);
  HGDIOBJ before = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(memo, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, before);
  ReleaseDC(memo, dc);
  return size.cx;
}

// Where the caret stands, as the edit box's offsets count it.
DWORD Caret(HWND memo) {
  DWORD from = 0;
  DWORD to = 0;
  SendMessageW(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  return to;
}

TEST_F(WindowTest, MemoScrollsOverTheWidestLineAndEveryLineWithoutWrapping) {
  TForm1& form = Open();
  HWND memo = forms::HandleOf(form.Memo2);
  LineList lines;
  lines.Add("; \xef\xe0\xf2\xf7");  // Windows-1251
  // Neither first nor last: the horizontal range reaches the end of the widest line.
  for (int i = 0; i < 5000; ++i) lines.Add(i == 2500 ? std::string(400, 'W') : "0001: 00 11");
  form.Memo2.SetLines(std::move(lines));

  ASSERT_EQ(form.Memo2.LineCount(), 5001u);
  EXPECT_EQ(form.Memo2.Line(0), "; патч");
  EXPECT_EQ(form.Memo2.Line(2501), std::string(400, 'W'));
  const SCROLLINFO across = Bar(memo, SB_HORZ);
  EXPECT_GE(across.nMax, WidthOf(memo, std::wstring(400, L'W')));
  EXPECT_GT(across.nMax, static_cast<int>(across.nPage));
  const SCROLLINFO down = Bar(memo, SB_VERT);
  EXPECT_EQ(down.nMax, 5000);
  EXPECT_GT(down.nPage, 0u);
  EXPECT_EQ(down.nPos, 0);

  // The right arrow scrolls the text; Ctrl+End shows the last line, at the bottom.
  SendMessageW(memo, WM_HSCROLL, SB_LINEDOWN, 0);
  EXPECT_GT(Bar(memo, SB_HORZ).nPos, 0);
  probe::Press(form.Memo2, probe::Key::kEnd, probe::kCtrl);
  EXPECT_EQ(Bar(memo, SB_VERT).nPos, 5001 - static_cast<int>(down.nPage));
  EXPECT_EQ(SendMessageW(memo, EM_LINEINDEX, static_cast<WPARAM>(-1), 0),
            SendMessageW(memo, EM_LINEINDEX, 5000, 0));

  // A fill shows the text from its start, wherever the last one was scrolled to, and leaves
  // nothing of either to undo.
  LineList again;
  again.Add("x");
  form.Memo2.SetLines(std::move(again));
  EXPECT_EQ(Bar(memo, SB_VERT).nPos, 0);
  EXPECT_EQ(Bar(memo, SB_HORZ).nPos, 0);
  EXPECT_EQ(Caret(memo), 0u);
  probe::Press(form.Memo2, probe::Key::kZ, probe::kCtrl);
  EXPECT_EQ(LinesOf(form.Memo2), Lines{"x"});
}

TEST_F(WindowTest, MemoOfAMillionLinesShowsAndReachesTheLast) {
  TForm1& form = Open();
  HWND memo = forms::HandleOf(form.Memo2);
  LineList lines;
  for (int i = 0; i < 1000000; ++i) lines.Add(std::to_string(i) + ": 00 11");
  auto shared = std::make_shared<const LineList>(std::move(lines));
  form.Memo2.ShowLines(shared);
  // The box keeps its share.
  shared.reset();

  ASSERT_EQ(form.Memo2.LineCount(), 1000000u);
  EXPECT_EQ(form.Memo2.Line(999999), "999999: 00 11");
  EXPECT_EQ(Bar(memo, SB_VERT).nMax, 999999);
  probe::Press(form.Memo2, probe::Key::kEnd, probe::kCtrl);
  probe::Type(form.Memo2, "!");
  EXPECT_EQ(form.Memo2.Line(999999), "999999: 00 11!");
  EXPECT_GT(Bar(memo, SB_VERT).nPos, 999000);
}

}  // namespace
}  // namespace sheaf::test_support
