// The memos as text boxes, driven by keys and the mouse as a person drives them: the same on
// every backend.
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "window_fixture.h"

namespace sheaf::test_support {
namespace {

using Lines = std::vector<std::string>;
using probe::kCtrl;
using probe::Key;
using probe::kShift;

// The lines most edit and menu cases start from.
const Lines kThree = {"alpha", "beta", "gamma"};

// Builds a LineList and hands it to the memo through SetLines, the same way the window fills a
// box.
void Fill(forms::TMemo& memo, const Lines& lines) {
  LineList list;
  for (const std::string& line : lines) list.Add(line);
  memo.SetLines(std::move(list));
}

// A person's keys and clicks on the lower box holding kThree, with "clip" on the clipboard.
struct EditCase {
  const char* name;
  // Drives the lower box, Memo2, of an opened window.
  std::function<void(forms::TMemo&)> act;
  Lines after;
  // What the clipboard should hold afterwards. Cases that copy nothing expect "clip", which the
  // test put there.
  std::string clipboard;
};

class EditTest : public WindowTest, public ::testing::WithParamInterface<EditCase> {};

// Places are given as {line, column}, and each act's keys run in order from the filled state.
const EditCase kEdits[] = {
    {"ShiftArrowsSelectAcrossLines",
     [](forms::TMemo& memo) {
       probe::Press(memo, Key::kHome, kCtrl);
       probe::Press(memo, Key::kDown, kShift);
       // Ctrl+Home goes to {0, 0}, Shift+Down extends to {1, 0}, and Shift+Right to {1, 1}. The
       // copy is "alpha\nb".
       probe::Press(memo, Key::kRight, kShift);
       probe::Press(memo, Key::kC, kCtrl);
     },
     kThree, "alpha\nb"},
    {"ShiftCtrlEndSelectsToTheEnd",
     [](forms::TMemo& memo) {
       // Clicks before "ta" in "beta", so Shift+Ctrl+End selects "ta" through the end of "gamma".
       probe::ClickAt(memo, 1, 2);
       probe::Press(memo, Key::kEnd, kShift | kCtrl);
       probe::Press(memo, Key::kC, kCtrl);
     },
     kThree, "ta\ngamma"},
    {"CtrlACtrlCCopiesEverything",
     [](forms::TMemo& memo) {
       probe::Press(memo, Key::kA, kCtrl);
       probe::Press(memo, Key::kC, kCtrl);
     },
     kThree, "alpha\nbeta\ngamma"},
    {"CtrlInsertCopies",
     [](forms::TMemo& memo) {
       probe::Press(memo, Key::kA, kCtrl);
       probe::Press(memo, Key::kInsert, kCtrl);
     },
     kThree, "alpha\nbeta\ngamma"},
    {"HomeGoesToTheLineStart",
     [](forms::TMemo& memo) {
       // This fill replaces kThree. Shift+Home from the end selects the leading blanks too, so
       // Home goes to column 0, not to the first non-blank.
       Fill(memo, {"  indented"});
       probe::Press(memo, Key::kEnd);
       probe::Press(memo, Key::kHome, kShift);
       probe::Press(memo, Key::kC, kCtrl);
     },
     {"  indented"},
     "  indented"},
    {"MouseDragSelectsAcrossLines",
     [](forms::TMemo& memo) {
       // Drags from {0, 1} through {1, 2} and releases at {2, 2}, so the copy is "lpha\nbeta\nga".
       probe::DragThrough(memo, {{0, 1}, {1, 2}, {2, 2}});
       probe::Press(memo, Key::kC, kCtrl);
     },
     kThree, "lpha\nbeta\nga"},
    {"ShiftClickSelectsAcrossLines",
     [](forms::TMemo& memo) {
       probe::ClickAt(memo, 0, 2);
       // Shift+click extends from the first click's place, {0, 2}, to {1, 2}.
       probe::ClickAt(memo, 1, 2, kShift);
       probe::Press(memo, Key::kC, kCtrl);
     },
     kThree, "pha\nbe"},
    {"DoubleClickSelectsAWord",
     [](forms::TMemo& memo) {
       probe::DoubleClickAt(memo, 1, 1);
       probe::Press(memo, Key::kC, kCtrl);
     },
     kThree, "beta"},
    {"TypingAndEnterMakeLines",
     [](forms::TMemo& memo) {
       probe::Press(memo, Key::kEnd, kCtrl);
       probe::Press(memo, Key::kReturn);
       probe::Type(memo, "hello");
       probe::Press(memo, Key::kReturn);
       probe::Type(memo, "мир");
     },
     {"alpha", "beta", "gamma", "hello", "мир"},
     "clip"},
    {"BackspaceJoinsWithTheLineAbove",
     [](forms::TMemo& memo) {
       // Column 0 of "beta", so Home stays there and Backspace removes the line break above.
       probe::ClickAt(memo, 1, 0);
       probe::Press(memo, Key::kHome);
       probe::Press(memo, Key::kBackspace);
     },
     {"alphabeta", "gamma"},
     "clip"},
    {"DeleteJoinsWithTheLineBelow",
     [](forms::TMemo& memo) {
       probe::Press(memo, Key::kHome, kCtrl);
       probe::Press(memo, Key::kEnd);
       probe::Press(memo, Key::kDelete);
     },
     {"alphabeta", "gamma"},
     "clip"},
    {"CtrlXCutsAcrossLines",
     [](forms::TMemo& memo) {
       probe::Press(memo, Key::kHome, kCtrl);
       probe::Press(memo, Key::kDown, kShift);
       // The selection covers "alpha" and its line break. Cutting it removes the whole line and
       // copies "alpha\n".
       probe::Press(memo, Key::kX, kCtrl);
     },
     {"beta", "gamma"},
     "alpha\n"},
    {"ShiftDeleteCuts",
     [](forms::TMemo& memo) {
       probe::Press(memo, Key::kHome, kCtrl);
       probe::Press(memo, Key::kDown, kShift);
       probe::Press(memo, Key::kDelete, kShift);
     },
     {"beta", "gamma"},
     "alpha\n"},
    {"CtrlVPastesLines",
     [](forms::TMemo& memo) {
       probe::SetClipboard("one\ntwo");
       probe::Press(memo, Key::kHome, kCtrl);
       // The first pasted line stands alone, and the last joins the text after the caret, giving
       // "twoalpha".
       probe::Press(memo, Key::kV, kCtrl);
     },
     {"one", "twoalpha", "beta", "gamma"},
     "one\ntwo"},
    {"ShiftInsertPastes",
     [](forms::TMemo& memo) {
       probe::Press(memo, Key::kEnd, kCtrl);
       probe::Press(memo, Key::kInsert, kShift);
     },
     {"alpha", "beta", "gammaclip"},
     "clip"},
    {"CtrlZUndoesTyping",
     [](forms::TMemo& memo) {
       probe::Press(memo, Key::kEnd, kCtrl);
       probe::Type(memo, "x");
       // The undo removes the typed "x" and leaves the filled text.
       probe::Press(memo, Key::kZ, kCtrl);
     },
     kThree, "clip"},
    {"CtrlYRedoes",
     [](forms::TMemo& memo) {
       probe::Press(memo, Key::kEnd, kCtrl);
       probe::Press(memo, Key::kReturn);
       probe::Press(memo, Key::kZ, kCtrl);
       // Ctrl+Y puts back the line break that Ctrl+Z removed, leaving an empty fourth line.
       probe::Press(memo, Key::kY, kCtrl);
     },
     {"alpha", "beta", "gamma", ""},
     "clip"},
    {"UndoAfterTheFillKeepsTheFilledText",
     [](forms::TMemo& memo) { probe::Press(memo, Key::kZ, kCtrl); }, kThree, "clip"},
};

TEST_P(EditTest, ChangesTheLinesAndTheClipboardAsAMemoDoes) {
  const EditCase& c = GetParam();
  TForm1& form = Open();
  // The memo is filled before the clipboard is set, so "clip" is what any case that copies nothing
  // finds there.
  Fill(form.Memo2, kThree);
  probe::SetClipboard("clip");

  c.act(form.Memo2);

  EXPECT_EQ(LinesOf(form.Memo2), c.after);
  EXPECT_EQ(probe::Clipboard(), c.clipboard);
}

// Each case is named by its name field.
INSTANTIATE_TEST_SUITE_P(Memo, EditTest, ::testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.name); });

// The context menu, opened by the mouse or by Shift+F10, after selecting "beta".
struct MenuCase {
  const char* name;
  // The menu caption, with '&' before the access key.
  const char* action;
  Lines after;
  std::string clipboard;
};

// The bool says whether the menu opens by Shift+F10 rather than by the mouse.
class MenuTest : public WindowTest,
                 public ::testing::WithParamInterface<std::tuple<MenuCase, bool>> {};

// Cut and Delete of the selected "beta" leave an empty line between "alpha" and "gamma". Paste
// replaces it with "clip".
const MenuCase kMenuActions[] = {
    {"Undo", "&Отменить", kThree, "clip"},
    {"Cut", "Вы&резать", {"alpha", "", "gamma"}, "beta"},
    {"Copy", "&Копировать", kThree, "beta"},
    {"Paste", "Вст&авить", {"alpha", "clip", "gamma"}, "clip"},
    {"Delete", "&Удалить", {"alpha", "", "gamma"}, "clip"},
    {"SelectAllThenCopy", "Выделить &все", kThree, "alpha\nbeta\ngamma"},
};

TEST_P(MenuTest, OffersTheMemoCommandsInRussian) {
  const auto& [c, by_keyboard] = GetParam();
  TForm1& form = Open();
  Fill(form.Memo2, kThree);
  probe::SetClipboard("clip");
  // The double click selects "beta", the selection every action works on.
  probe::DoubleClickAt(form.Memo2, 1, 1);
  const std::string action = c.action;
  // Something to undo that leaves the text as it was.
  if (action == "&Отменить") probe::Type(form.Memo2, "x");

  // Returns every caption and the enabled ones as they were when the menu opened, then chooses
  // `action`.
  const probe::Menu menu = probe::ChooseFromMenu(form.Memo2, by_keyboard, action);
  // Select all copies nothing by itself, so Ctrl+C shows what it selected.
  if (action == "Выделить &все") probe::Press(form.Memo2, Key::kC, kCtrl);

  // All seven commands are listed whatever their state.
  EXPECT_EQ(menu.captions,
            (std::vector<std::string>{"&Отменить", "&Повторить", "Вы&резать", "&Копировать",
                                      "Вст&авить", "&Удалить", "Выделить &все"}));
  // A selection, and nothing to undo after the fill.
  if (action == "Вы&резать") {
    // Checked only in the Cut run. Undo and Redo are disabled because the fill leaves no history,
    // and the rest are enabled because "beta" is selected.
    EXPECT_EQ(menu.enabled, (std::vector<std::string>{"Вы&резать", "&Копировать", "Вст&авить",
                                                      "&Удалить", "Выделить &все"}));
  }
  EXPECT_EQ(LinesOf(form.Memo2), c.after);
  EXPECT_EQ(probe::Clipboard(), c.clipboard);
}

INSTANTIATE_TEST_SUITE_P(Memo, MenuTest,
                         ::testing::Combine(::testing::ValuesIn(kMenuActions), ::testing::Bool()),
                         [](const auto& info) {
                           // Names such as "CutByShiftF10" or "PasteByMouse".
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "ByShiftF10" : "ByMouse");
                         });

// A box the user only reads, as the findings window's summary: selected and copied, never
// changed, and so across the fills, whatever each fill makes of its text.
TEST_F(WindowTest, AReadOnlyMemoCopiesAndTakesNoEditAcrossFills) {
  TForm1& form = Open();
  // Set before both fills, so the read-only state must hold through each of them.
  form.Memo2.SetReadOnly(true);
  Fill(form.Memo2, {"first"});
  Fill(form.Memo2, {"alpha", "beta"});
  probe::SetClipboard("clip");

  probe::Type(form.Memo2, "x");
  probe::Press(form.Memo2, Key::kReturn);
  probe::Press(form.Memo2, Key::kV, kCtrl);
  probe::Press(form.Memo2, Key::kA, kCtrl);
  probe::Press(form.Memo2, Key::kX, kCtrl);
  probe::Press(form.Memo2, Key::kDelete);
  // Typing, Enter, paste, cut and Delete all leave the lines as the second fill set them.
  EXPECT_EQ(LinesOf(form.Memo2), (Lines{"alpha", "beta"}));
  // The Ctrl+X did not reach the clipboard.
  EXPECT_EQ(probe::Clipboard(), "clip");
  probe::Press(form.Memo2, Key::kA, kCtrl);
  probe::Press(form.Memo2, Key::kC, kCtrl);
  // Selecting and copying still work, joining the lines with LF.
  EXPECT_EQ(probe::Clipboard(), "alpha\nbeta");
}

}  // namespace
}  // namespace sheaf::test_support
