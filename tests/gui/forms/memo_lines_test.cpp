/*
 * Tests MemoLines, which shows each line of a shared LineList as wide text through a conversion
 * function given when it is constructed, and edits that text through Replace, Undo and Redo. It
 * also tests the free functions WordBefore, WordAfter and WordAround, which find word edges in one
 * line. Holding builds a memo from byte lines, and LinesOf reads it back through Count and Line.
 * Each test then checks what the memo shows. Most checks run over a table of cases, and each
 * failure is tagged with the case's label.
 */
#include "gui/forms/memo_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace forms {
namespace {

using Position = MemoLines::Position;

// Each byte as the character of its code, so that what a line shows is plain to see.
std::wstring Widened(std::string_view bytes) {
  std::wstring wide;
  // The cast through unsigned char keeps bytes of 0x80 and above positive, so "\xe9" becomes
  // U+00E9 rather than a negative wchar_t from a signed char.
  for (char c : bytes) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return wide;
}

MemoLines Holding(const std::vector<std::string>& lines) {
  // Widened is the converter the memo calls to turn each stored line's bytes into what it shows.
  MemoLines memo(Widened);
  sheaf::LineList list;
  for (const std::string& line : lines) list.Add(line);
  // Reset is given a shared, const list, so the memo reads the lines from that list.
  memo.Reset(std::make_shared<const sheaf::LineList>(std::move(list)));
  return memo;
}

std::vector<std::wstring> LinesOf(const MemoLines& memo) {
  std::vector<std::wstring> lines;
  for (size_t i = 0; i < memo.Count(); ++i) lines.push_back(memo.Line(i));
  return lines;
}

TEST(MemoLinesTest, ShowsTheGivenLinesAndAnEmptyBoxAsOneEmptyLine) {
  const MemoLines memo = Holding({"first", "\xe9", ""});
  EXPECT_EQ(LinesOf(memo), (std::vector<std::wstring>{L"first", L"\u00e9", L""}));
  EXPECT_FALSE(memo.Empty());
  EXPECT_EQ(memo.End(), (Position{2, 0}));
  // Column 99 on "first" is clamped to its length, 5.
  EXPECT_EQ(memo.Clamp({0, 99}), (Position{0, 5}));
  EXPECT_EQ(memo.Clamp({7, 1}), (Position{2, 0}));

  const MemoLines empty = Holding({});
  EXPECT_TRUE(empty.Empty());
  // With no lines given, the memo still holds one empty line, yet Empty reports true.
  EXPECT_EQ(empty.Count(), 1u);
  EXPECT_FALSE(empty.CanUndo());
}

TEST(MemoLinesTest, ReplacesTextAcrossLinesAndUndoesIt) {
  struct Case {
    const char* what;
    Position from, to;
    std::wstring text;
    std::vector<std::wstring> lines;
    Position begin, end;  // where the text replaced began, where the new text ends
  };
  // CR LF counts as one break, but a lone LF and a lone CR each count as one. So "\n\r" at the end
  // of "def" adds two empty lines, and the new text ends at {3, 0}. Places past the ends are
  // clamped first: {1, 9} becomes {1, 3} and {9, 9} becomes {2, 3}, so "ghi" and its line break
  // are replaced.
  const std::vector<Case> cases = {
      {"typed within a line", {0, 2}, {0, 2}, L"XY", {L"abXYc", L"def", L"ghi"}, {0, 2}, {0, 4}},
      {"CR LF splits", {0, 1}, {0, 1}, L"1\r\n2", {L"a1", L"2bc", L"def", L"ghi"}, {0, 1}, {1, 1}},
      {"LF and CR split too",
       {1, 3},
       {1, 3},
       L"\n\r",
       {L"abc", L"def", L"", L"", L"ghi"},
       {1, 3},
       {3, 0}},
      {"a deletion joins", {0, 2}, {2, 1}, L"", {L"abhi"}, {0, 2}, {0, 2}},
      {"given backwards", {2, 1}, {0, 2}, L"-", {L"ab-hi"}, {0, 2}, {0, 3}},
      {"past the ends", {1, 9}, {9, 9}, L"!", {L"abc", L"def!"}, {1, 3}, {1, 4}},
      {"a line end removed", {0, 3}, {1, 0}, L"", {L"abcdef", L"ghi"}, {0, 3}, {0, 3}},
  };
  // Each case starts from a fresh memo, so no undo history carries over from the case before.
  for (const Case& c : cases) {
    MemoLines memo = Holding({"abc", "def", "ghi"});
    EXPECT_EQ(memo.Replace(c.from, c.to, c.text), c.end) << c.what;
    EXPECT_EQ(LinesOf(memo), c.lines) << c.what;
    ASSERT_TRUE(memo.CanUndo()) << c.what;
    // Undo returns where the replaced text began, and Redo returns where the new text ends, the
    // same place Replace returned.
    EXPECT_EQ(memo.Undo(), c.begin) << c.what;
    EXPECT_EQ(LinesOf(memo), (std::vector<std::wstring>{L"abc", L"def", L"ghi"})) << c.what;
    EXPECT_EQ(memo.Redo(), c.end) << c.what;
    EXPECT_EQ(LinesOf(memo), c.lines) << c.what;
  }
}

// Replacements flagged as typing join into one undo step when they follow each other: x, y and z
// undo together. The typed line break and the q after it undo one at a time.
TEST(MemoLinesTest, UndoesStepByStepAndTypingAsOneStep) {
  MemoLines memo = Holding({"abc", "def"});
  Position at{1, 3};
  for (wchar_t c : std::wstring(L"xyz")) at = memo.Replace(at, at, std::wstring(1, c), true);
  // Each Replace returns the end of the text it put in, so the column moves from 3 to 6.
  EXPECT_EQ(at, (Position{1, 6}));
  memo.Replace({0, 0}, {0, 1}, L"A");
  at = memo.Replace({1, 6}, {1, 6}, L"\r\n", true);
  memo.Replace(at, at, L"q", true);
  EXPECT_EQ(LinesOf(memo), (std::vector<std::wstring>{L"Abc", L"defxyz", L"q"}));

  const std::vector<std::vector<std::wstring>> back = {
      {L"Abc", L"defxyz", L""}, {L"Abc", L"defxyz"}, {L"abc", L"defxyz"}, {L"abc", L"def"}};
  for (const auto& lines : back) {
    ASSERT_TRUE(memo.CanUndo());
    memo.Undo();
    EXPECT_EQ(LinesOf(memo), lines);
  }
  // Four undos reach the filled text, and Reset leaves nothing before it to undo.
  EXPECT_FALSE(memo.CanUndo());
  memo.Redo();
  memo.Redo();
  // The two redos put back xyz, then the A.
  EXPECT_EQ(LinesOf(memo), (std::vector<std::wstring>{L"Abc", L"defxyz"}));
  // An edit after an undo leaves nothing to redo.
  memo.Replace({0, 0}, {0, 0}, L">");
  EXPECT_FALSE(memo.CanRedo());
  memo.Undo();
  // The undo removes only the ">" edit.
  EXPECT_EQ(LinesOf(memo), (std::vector<std::wstring>{L"Abc", L"defxyz"}));
  // Typing after an undo is a step of its own.
  memo.Replace({0, 3}, {0, 3}, L"1", true);
  memo.Undo();
  memo.Replace({0, 3}, {0, 3}, L"2", true);
  memo.Undo();
  EXPECT_EQ(LinesOf(memo), (std::vector<std::wstring>{L"Abc", L"defxyz"}));
  // Each typed character was undone on its own. So this undo reaches the A step, which shows that
  // "2" did not join the undone "1".
  memo.Undo();
  EXPECT_EQ(LinesOf(memo), (std::vector<std::wstring>{L"abc", L"defxyz"}));
}

// Text gives the same result whichever place comes first, and joins lines with the given
// separator. Longest lists line indices, longest first: lengths 3, 2, 5 and 1 give {2, 0}. The
// list is capped at the line count, so Longest(9) returns 4 indices.
TEST(MemoLinesTest, GivesTextBetweenTwoPlacesAndTheLongestLines) {
  const MemoLines memo = Holding({"abc", "de", "fghij", "k"});
  EXPECT_EQ(memo.Text({0, 1}, {2, 2}, L"\r\n"), L"bc\r\nde\r\nfg");
  EXPECT_EQ(memo.Text({2, 2}, {0, 1}, L"\n"), L"bc\nde\nfg");
  EXPECT_EQ(memo.Text({1, 0}, {1, 2}, L"\n"), L"de");
  EXPECT_EQ(memo.Longest(2), (std::vector<size_t>{2, 0}));
  EXPECT_EQ(memo.Longest(9).size(), 4u);
}

TEST(MemoLinesTest, WordsAsCtrlArrowsAndDoubleClickFindThem) {
  const std::wstring line = L"0x1F, \u043f\u0430\u0442\u0447_2  end";
  // "0x1F" 0-4, "," 4-5, blank, "патч_2" 6-12, blanks, "end" 14-17
  struct Case {
    // A column of the line, then WordBefore's result, WordAfter's result, and WordAround's start
    // and end.
    size_t column, before, after;
    std::pair<size_t, size_t> around;
  };
  // Cyrillic letters, digits and '_' all count as word characters. A comma is a word of its own,
  // and a run of blanks is one unit, so column 13 gives {12, 14}. Columns past the end act as 17.
  const std::vector<Case> cases = {
      {0, 0, 4, {0, 4}},     {2, 0, 4, {0, 4}},      {4, 0, 6, {4, 5}},      {6, 4, 14, {6, 12}},
      {13, 6, 14, {12, 14}}, {17, 14, 17, {14, 17}}, {99, 14, 17, {14, 17}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WordBefore(line, c.column), c.before) << c.column;
    EXPECT_EQ(WordAfter(line, c.column), c.after) << c.column;
    EXPECT_EQ(WordAround(line, c.column), c.around) << c.column;
  }
}

}  // namespace
}  // namespace forms
