// The memos as text boxes, driven by key and mouse events as a person would.

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <optional>

#include "gui/forms/qt/long_lines.h"
#include "gui/forms/qt/memo_box.h"
#include "gui/forms/qt/peer.h"
#include "window_fixture.h"

namespace sheaf::test_support {
namespace {

using Lines = std::vector<std::string>;
using forms::MemoBox;
using sheaf::test_support::PrintTo;

// The three lines that every edit case and every menu case start from.
const Lines kThree = {"alpha", "beta", "gamma"};

// The static_cast relies on each memo's widget being a MemoBox.
MemoBox* Box(const forms::TMemo& memo) { return static_cast<MemoBox*>(forms::WidgetOf(memo)); }

// Builds the whole LineList first and hands it over in one SetLines call, so a fill is a single
// replacement.
void Fill(forms::TMemo& memo, const Lines& lines) {
  sheaf::LineList list;
  for (const std::string& line : lines) list.Add(line);
  memo.SetLines(std::move(list));
}

std::string Clipboard() { return QGuiApplication::clipboard()->text().toStdString(); }

void SetClipboard(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

// keyClick sends a press and a release straight to the given widget, whatever currently has the
// focus.
void Key(QWidget* box, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(box, key, modifiers);
}

// The point before the character at `column` of `line`, in the viewport; with `inside`, the
// middle of that character.
QPoint PointAt(MemoBox* box, int line, int column, bool inside = false) {
  // x gives the viewport x of the caret position before column at. SCI_POINTXFROMPOSITION ignores
  // wParam and takes the document position as lParam.
  const auto x = [&](int at) {
    return box->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL,
                              box->positionFromLineIndex(line, at));
  };
  // y is the top of the line. Half the line height is added below so the point falls in the middle
  // of the line vertically.
  const long y = box->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL,
                                    box->positionFromLineIndex(line, column));
  // With inside, the point is halfway between this character's start and the next one's. For
  // example, 10 and 16 give 13, so a double click lands on the character and not on its edge.
  return {static_cast<int>(inside ? (x(column) + x(column + 1)) / 2 : x(column)),
          static_cast<int>(y) + box->textHeight(line) / 2};
}

// Types `text`, UTF-8, a character a keystroke.
void Type(QWidget* box, const char* text) {
  // Each QChar goes out as event text with Key_unknown, so Cyrillic arrives as typed text. A
  // character outside the BMP would go as two separate surrogate events.
  for (QChar c : QString::fromUtf8(text)) {
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

// As the platform delivers one: a click, then the double click and its release.
void DoubleClick(MemoBox* box, QPoint at) {
  QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(box->viewport(), Qt::LeftButton, {}, at);
}

class MemoTest : public WindowTest {
 protected:
  // The window, the lower box holding `lines` and having the focus.
  MemoBox* Filled(const Lines& lines) {
    // Fills the lower memo, then gives it the focus. processEvents lets the focus change take
    // effect before any key arrives.
    TForm1& form = Open();
    Fill(form.Memo2, lines);
    MemoBox* box = Box(form.Memo2);
    box->setFocus();
    QApplication::processEvents();
    return box;
  }
};

// A person's keys and clicks on the lower box holding kThree, with "clip" on the clipboard.
struct EditCase {
  const char* name;
  std::function<void(MemoBox*)> act;
  // Lines the lower memo must hold after act.
  Lines after;
  // Clipboard text expected afterwards. "clip" means the case must leave it untouched.
  std::string clipboard;
};

class EditTest : public MemoTest, public ::testing::WithParamInterface<EditCase> {};

const EditCase kEdits[] = {
    {"ShiftArrowsSelectAcrossLines",
     [](MemoBox* box) {
       // Ctrl+Home puts the caret at 0,0. Shift+Down extends the selection to 1,0 and Shift+Right
       // to 1,1, giving "alpha\nb".
       Key(box, Qt::Key_Home, Qt::ControlModifier);
       Key(box, Qt::Key_Down, Qt::ShiftModifier);
       Key(box, Qt::Key_Right, Qt::ShiftModifier);
       Key(box, Qt::Key_C, Qt::ControlModifier);
     },
     kThree, "alpha\nb"},
    {"ShiftCtrlEndSelectsToTheEnd",
     [](MemoBox* box) {
       // A click before column 2 of "beta", then Shift+Ctrl+End, selects "ta" and all of "gamma".
       QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, PointAt(box, 1, 2));
       Key(box, Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
       Key(box, Qt::Key_C, Qt::ControlModifier);
     },
     kThree, "ta\ngamma"},
    {"CtrlACtrlCCopiesEverything",
     [](MemoBox* box) {
       Key(box, Qt::Key_A, Qt::ControlModifier);
       Key(box, Qt::Key_C, Qt::ControlModifier);
     },
     kThree, "alpha\nbeta\ngamma"},
    {"CtrlInsertCopies",
     [](MemoBox* box) {
       Key(box, Qt::Key_A, Qt::ControlModifier);
       Key(box, Qt::Key_Insert, Qt::ControlModifier);
     },
     kThree, "alpha\nbeta\ngamma"},
    {"HomeGoesToTheLineStart",
     [](MemoBox* box) {
       // setText replaces kThree, which is why after is this single line.
       box->setText("  indented");
       Key(box, Qt::Key_End);
       // Shift+Home from the end must reach column 0 and not the first non-blank character. The
       // copy keeps both leading spaces to show this.
       Key(box, Qt::Key_Home, Qt::ShiftModifier);
       Key(box, Qt::Key_C, Qt::ControlModifier);
     },
     {"  indented"},
     "  indented"},
    {"MouseDragSelectsAcrossLines",
     [](MemoBox* box) {
       QTest::mousePress(box->viewport(), Qt::LeftButton, {}, PointAt(box, 0, 1));
       QTest::mouseMove(box->viewport(), PointAt(box, 1, 2));
       QTest::mouseMove(box->viewport(), PointAt(box, 2, 2));
       QTest::mouseRelease(box->viewport(), Qt::LeftButton, {}, PointAt(box, 2, 2));
       Key(box, Qt::Key_C, Qt::ControlModifier);
     },
     kThree, "lpha\nbeta\nga"},
    {"ShiftClickSelectsAcrossLines",
     [](MemoBox* box) {
       QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, PointAt(box, 0, 2));
       // A Shift-click extends the selection from 0,2 to 1,2, giving "pha\nbe".
       QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::ShiftModifier, PointAt(box, 1, 2));
       Key(box, Qt::Key_C, Qt::ControlModifier);
     },
     kThree, "pha\nbe"},
    {"DoubleClickSelectsAWord",
     [](MemoBox* box) {
       DoubleClick(box, PointAt(box, 1, 1, true));
       Key(box, Qt::Key_C, Qt::ControlModifier);
     },
     kThree, "beta"},
    {"TypingAndEnterMakeLines",
     [](MemoBox* box) {
       Key(box, Qt::Key_End, Qt::ControlModifier);
       Key(box, Qt::Key_Return);
       // keyClicks suffices for ASCII. The Cyrillic word goes through Type, one character per
       // event.
       QTest::keyClicks(box, "hello");
       Key(box, Qt::Key_Return);
       Type(box, "мир");
     },
     {"alpha", "beta", "gamma", "hello", "мир"},
     "clip"},
    {"BackspaceJoinsWithTheLineAbove",
     [](MemoBox* box) {
       QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, PointAt(box, 1, 0));
       Key(box, Qt::Key_Home);
       Key(box, Qt::Key_Backspace);
     },
     {"alphabeta", "gamma"},
     "clip"},
    {"DeleteJoinsWithTheLineBelow",
     [](MemoBox* box) {
       Key(box, Qt::Key_Home, Qt::ControlModifier);
       Key(box, Qt::Key_End);
       Key(box, Qt::Key_Delete);
     },
     {"alphabeta", "gamma"},
     "clip"},
    {"CtrlXCutsAcrossLines",
     [](MemoBox* box) {
       Key(box, Qt::Key_Home, Qt::ControlModifier);
       // Shift+Down from 0,0 selects "alpha" and its line end, which is why the clipboard ends
       // with "\n".
       Key(box, Qt::Key_Down, Qt::ShiftModifier);
       Key(box, Qt::Key_X, Qt::ControlModifier);
     },
     {"beta", "gamma"},
     "alpha\n"},
    {"ShiftDeleteCuts",
     [](MemoBox* box) {
       Key(box, Qt::Key_Home, Qt::ControlModifier);
       Key(box, Qt::Key_Down, Qt::ShiftModifier);
       Key(box, Qt::Key_Delete, Qt::ShiftModifier);
     },
     {"beta", "gamma"},
     "alpha\n"},
    {"CtrlVPastesLines",
     [](MemoBox* box) {
       // Pasting at 0,0 inserts "one", a line break and "two", so "two" runs into "alpha".
       SetClipboard("one\ntwo");
       Key(box, Qt::Key_Home, Qt::ControlModifier);
       Key(box, Qt::Key_V, Qt::ControlModifier);
     },
     {"one", "twoalpha", "beta", "gamma"},
     "one\ntwo"},
    {"ShiftInsertPastes",
     [](MemoBox* box) {
       Key(box, Qt::Key_End, Qt::ControlModifier);
       Key(box, Qt::Key_Insert, Qt::ShiftModifier);
     },
     {"alpha", "beta", "gammaclip"},
     "clip"},
    {"CtrlZUndoesTyping",
     [](MemoBox* box) {
       Key(box, Qt::Key_End, Qt::ControlModifier);
       QTest::keyClicks(box, "x");
       Key(box, Qt::Key_Z, Qt::ControlModifier);
     },
     kThree, "clip"},
    {"CtrlYRedoes",
     [](MemoBox* box) {
       Key(box, Qt::Key_End, Qt::ControlModifier);
       // Return, undone and redone, leaves an empty fourth line. This shows that Ctrl+Y redoes.
       Key(box, Qt::Key_Return);
       Key(box, Qt::Key_Z, Qt::ControlModifier);
       Key(box, Qt::Key_Y, Qt::ControlModifier);
     },
     {"alpha", "beta", "gamma", ""},
     "clip"},
    {"UndoAfterTheFillKeepsTheFilledText",
     [](MemoBox* box) { Key(box, Qt::Key_Z, Qt::ControlModifier); }, kThree, "clip"},
    {"AProgrammersEditorsKeysDoNothing",
     [](MemoBox* box) {
       // Each pair is a key binding a source editor offers. Typing "x" at 0,0 afterwards gives
       // "xalpha". Had Insert switched on overtype, it would read "xlpha", and a line cut would
       // have changed the clipboard from "clip".
       Key(box, Qt::Key_Home, Qt::ControlModifier);
       for (const auto& [key, modifiers] : std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>{
                {Qt::Key_L, Qt::ControlModifier},
                {Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier},
                {Qt::Key_T, Qt::ControlModifier},
                {Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier},
                {Qt::Key_D, Qt::ControlModifier},
                {Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier},
                {Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier},
                {Qt::Key_Insert, Qt::NoModifier},
                {Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier}}) {
         Key(box, key, modifiers);
       }
       QTest::keyClicks(box, "x");
     },
     {"xalpha", "beta", "gamma"},
     "clip"},
};

TEST_P(EditTest, ChangesTheLinesAndTheClipboardAsAMemoDoes) {
  const EditCase& c = GetParam();
  MemoBox* box = Filled(kThree);
  // Set after Filled so every case starts from "clip". Cases that copy nothing expect it
  // unchanged.
  SetClipboard("clip");

  c.act(box);

  EXPECT_EQ(LinesOf(form_->Memo2), c.after);
  EXPECT_EQ(Clipboard(), c.clipboard);
}

INSTANTIATE_TEST_SUITE_P(Memo, EditTest, ::testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.name); });

// The context menu, opened by the mouse or by Shift+F10, after selecting "beta".
struct MenuCase {
  const char* name;
  // Caption compared exactly, mnemonic ampersand included.
  const char* action;
  Lines after;
  std::string clipboard;
};

// Pairs each menu case with how the menu opens: true for Shift+F10, false for a mouse context
// event.
class MenuTest : public MemoTest,
                 public ::testing::WithParamInterface<std::tuple<MenuCase, bool>> {};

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
  MemoBox* box = Filled(kThree);
  SetClipboard("clip");
  // The double click selects "beta", which Cut, Copy, Paste and Delete then act on.
  DoubleClick(box, PointAt(box, 1, 1, true));
  // Something to undo that leaves the text as it was.
  if (std::string(c.action) == "&Отменить") QTest::keyClicks(box, "x");

  std::vector<std::string> captions, enabled;
  // Reads every non-separator caption and whether it is enabled, and closes the popup before
  // triggering the match. The action therefore runs after the menu is gone.
  const auto choose = [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return ADD_FAILURE() << "no menu open";
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions()) {
      if (action->isSeparator()) continue;
      captions.push_back(action->text().toStdString());
      if (action->isEnabled()) enabled.push_back(captions.back());
      if (captions.back() == c.action) chosen = action;
    }
    menu->close();
    if (chosen != nullptr) chosen->trigger();
  };
  // Queued before opening because the popup blocks in its own loop until it closes, and this timer
  // runs inside that loop.
  QTimer::singleShot(0, choose);
  if (by_keyboard) {
    Key(box, Qt::Key_F10, Qt::ShiftModifier);
  } else {
    // A mouse context event sent straight to the viewport at "beta". The global position tells the
    // menu where to pop up.
    QContextMenuEvent event(QContextMenuEvent::Mouse, PointAt(box, 1, 1),
                            box->viewport()->mapToGlobal(PointAt(box, 1, 1)));
    QApplication::sendEvent(box->viewport(), &event);
  }
  // Select-all changes only the selection, so a copy afterwards shows its effect on the clipboard.
  if (std::string(c.action) == "Выделить &все") Key(box, Qt::Key_C, Qt::ControlModifier);

  // All seven captions, in this order, whichever way the menu opened.
  EXPECT_EQ(captions,
            (std::vector<std::string>{"&Отменить", "&Повторить", "Вы&резать", "&Копировать",
                                      "Вст&авить", "&Удалить", "Выделить &все"}));
  // A selection, and nothing to undo after the fill.
  if (std::string(c.action) == "Вы&резать") {
    // Undo and Redo are disabled here because the fill left nothing to undo and nothing was typed.
    EXPECT_EQ(enabled, (std::vector<std::string>{"Вы&резать", "&Копировать", "Вст&авить",
                                                 "&Удалить", "Выделить &все"}));
  }
  EXPECT_EQ(LinesOf(form_->Memo2), c.after);
  EXPECT_EQ(Clipboard(), c.clipboard);
}

INSTANTIATE_TEST_SUITE_P(Memo, MenuTest,
                         ::testing::Combine(::testing::ValuesIn(kMenuActions), ::testing::Bool()),
                         [](const auto& info) {
                           // Appends the opening way to the case name, e.g. "CutByShiftF10".
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "ByShiftF10" : "ByMouse");
                         });

// A box the user only reads stays so across the fills, whatever each fill makes of its text.
TEST_F(MemoTest, AReadOnlyBoxTakesNoKeysAfterAFill) {
  TForm1& form = Open();
  // Set before two fills, so the second fill must keep the box read-only as well.
  form.Memo2.SetReadOnly(true);
  Fill(form.Memo2, {"first"});
  Fill(form.Memo2, kThree);
  MemoBox* box = Box(form.Memo2);
  box->setFocus();

  Type(box, "x");
  Key(box, Qt::Key_Return);
  Key(box, Qt::Key_Delete);

  EXPECT_EQ(LinesOf(form.Memo2), kThree);
}

TEST_F(MemoTest, TabAndShiftTabMoveTheFocusAndTypeNothing) {
  TForm1& form = Open();
  Fill(form.Memo1, {"a.vkp"});
  MemoBox* upper = Box(form.Memo1);
  upper->setFocus();
  QApplication::processEvents();

  // Tab in the upper box must move the focus to the lower box and not insert a tab character.
  Key(upper, Qt::Key_Tab);
  EXPECT_TRUE(Box(form.Memo2)->hasFocus());
  Key(Box(form.Memo2), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(upper->hasFocus());
  EXPECT_EQ(LinesOf(form.Memo1), Lines{"a.vkp"});
  // Memo2 was never filled and must still be empty after Shift+Tab.
  EXPECT_EQ(LinesOf(form.Memo2), Lines{});
}

TEST_F(MemoTest, IsAFlatBoxInTheWindowsFontAndColours) {
  TForm1& form = Open();
  for (const forms::TMemo* memo : {&form.Memo1, &form.Memo2}) {
    MemoBox* box = Box(*memo);
    EXPECT_EQ(box->frameShape(), QFrame::Box);
    EXPECT_EQ(box->frameShadow(), QFrame::Plain);
    EXPECT_EQ(box->lineWidth(), 1);
    // SCI_STYLEGETFONT writes the name into this buffer. Zeroing it first guarantees a terminating
    // NUL.
    char family[128] = {};
    box->SendScintilla(QsciScintillaBase::SCI_STYLEGETFONT, QsciScintillaBase::STYLE_DEFAULT,
                       family);
    // QFontInfo gives the family actually resolved for the form's font, not just the family
    // requested.
    EXPECT_EQ(family, QFontInfo(forms::WidgetOf(form)->font()).family().toStdString());
    EXPECT_EQ(
        box->SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZE, QsciScintillaBase::STYLE_DEFAULT),
        8);
    const QColor base = box->palette().color(QPalette::Base);
    // Scintilla packs colours with red in the low byte and blue in the high byte, e.g. red 0,
    // green 0, blue 255 gives 0xFF0000.
    EXPECT_EQ(
        box->SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, QsciScintillaBase::STYLE_DEFAULT),
        base.red() | base.green() << 8 | base.blue() << 16);
  }
}

TEST_F(MemoTest, FillsInOneGoWithBothScrollBarsAndNoWrapping) {
  TForm1& form = Open();
  // Neither first nor last: the horizontal range reaches the end of the widest line.
  Lines lines = {"; \xef\xe0\xf2\xf7"};  // Windows-1251
  for (int i = 0; i < 5000; ++i) lines.push_back(i == 2500 ? std::string(400, 'W') : "0001: 00 11");
  Fill(form.Memo2, lines);
  MemoBox* box = Box(form.Memo2);
  box->show();
  QApplication::processEvents();

  // 5001 is the header line plus the 5000 from the loop.
  ASSERT_EQ(form.Memo2.LineCount(), 5001u);
  EXPECT_EQ(form.Memo2.Line(0), "; патч");
  EXPECT_EQ(form.Memo2.Line(2501), std::string(400, 'W'));
  const long end_of_widest =
      box->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL,
                         box->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, 2501UL));
  // The scroll maximum plus the viewport width must reach that x so the line's end can be scrolled
  // into view.
  EXPECT_GE(box->horizontalScrollBar()->maximum() + box->viewport()->width(), end_of_widest);
  EXPECT_GT(box->verticalScrollBar()->maximum(), 0);
  EXPECT_TRUE(box->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(box->verticalScrollBar()->isVisible());
  // A wrap count of 1 means the 400-character line takes one display line, so nothing wraps.
  EXPECT_EQ(box->SendScintilla(QsciScintillaBase::SCI_WRAPCOUNT, 2501UL), 1);

  // A click on the right arrow scrolls the text.
  QScrollBar* bar = box->horizontalScrollBar();
  // Three pixels in from the right edge, at half the height, is where the right arrow is clicked.
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 3, bar->height() / 2));
  EXPECT_GT(box->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET), 0);

  // A fill shows the text from its start, wherever the last one was scrolled to.
  Key(box, Qt::Key_End, Qt::ControlModifier);
  // Refills after Ctrl+End has moved the caret and view to the end of the text.
  Fill(form.Memo2, lines);
  EXPECT_EQ(box->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), 0);
  EXPECT_EQ(box->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), 0);
  EXPECT_EQ(box->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET), 0);

  // A second fill replaces the text, and nothing of either is left to undo.
  Fill(form.Memo2, {"x"});
  // Undo after the second fill must not bring back the first fill's text.
  Key(box, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(LinesOf(form.Memo2), Lines{"x"});
}

// Lines too long to lay out at once are shown shortened, and read, copied and edited whole.
struct LongCase {
  const char* name;
  // Raw bytes given to the fill, which may be Windows-1251 rather than UTF-8.
  std::string bytes;  // the line as filled
  std::string whole;  // as read back, in UTF-8
};

class LongLineTest : public MemoTest, public ::testing::WithParamInterface<LongCase> {};

std::string Repeat(std::string_view piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

const LongCase kLongLines[] = {
    {"Ascii", std::string(100000, 'a') + "END", std::string(100000, 'a') + "END"},
    // 0xEF is "п" in Windows-1251.
    {"Windows1251", std::string(10000, '\xef'), Repeat("п", 10000)},
    // The cut falls inside a two-byte character.
    {"Utf8CutInsideACharacter", "a" + Repeat("я", 5000), "a" + Repeat("я", 5000)},
};

TEST_P(LongLineTest, IsReadCopiedAndEditedWhole) {
  const LongCase& c = GetParam();
  // The long line sits between two short ones, so reading and copying must join all three
  // correctly.
  MemoBox* box = Filled({"short", c.bytes, "last"});
  EXPECT_EQ(LinesOf(form_->Memo2), (Lines{"short", c.whole, "last"}));
  // What the box lays out is short, and valid: no character is split.
  EXPECT_LE(box->SendScintilla(QsciScintillaBase::SCI_LINELENGTH, 1UL),
            static_cast<long>(forms::LongLines::kShownBytes + 5));
  // A multi-byte character cut in half would show up as U+FFFD in the line's text.
  EXPECT_FALSE(box->text(1).contains(QChar::ReplacementCharacter));

  Key(box, Qt::Key_A, Qt::ControlModifier);
  Key(box, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Clipboard(), "short\n" + c.whole + "\nlast");

  // Cut, undone: the line comes back whole; typed into, it keeps its hidden rest.
  Key(box, Qt::Key_X, Qt::ControlModifier);
  // The select-all is still in effect, so Ctrl+X empties the box and LinesOf returns no lines.
  EXPECT_EQ(LinesOf(form_->Memo2), Lines{});
  Key(box, Qt::Key_Z, Qt::ControlModifier);
  Key(box, Qt::Key_Home, Qt::ControlModifier);
  Key(box, Qt::Key_Down);
  QTest::keyClicks(box, "X");
  EXPECT_EQ(LinesOf(form_->Memo2), (Lines{"short", "X" + c.whole, "last"}));

  // Pasted back, the whole text is shortened again and still reads whole.
  Key(box, Qt::Key_End, Qt::ControlModifier);
  Key(box, Qt::Key_Return);
  Key(box, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(LinesOf(form_->Memo2),
            (Lines{"short", "X" + c.whole, "last", "short", c.whole, "last"}));
  EXPECT_LE(box->SendScintilla(QsciScintillaBase::SCI_LINELENGTH, 4UL),
            static_cast<long>(forms::LongLines::kShownBytes + 5));
}

// A character of the placeholders' planes that the text holds itself stays what it is, filled
// or pasted, beside long lines.
TEST_F(MemoTest, KeepsTheTextsOwnPrivateUseCharacters) {
  const std::string own = "a\xF3\xB0\x80\x80z";  // U+F0000, the first placeholder's code
  const std::string long_line(10000, 'L');
  // The long line sits beside the text's own private-use character, so the memo shortens text that
  // already contains such a code.
  MemoBox* box = Filled({long_line, own});
  EXPECT_EQ(LinesOf(form_->Memo2), (Lines{long_line, own}));

  // U+F0002: the code the pasted long line would take next, the long line above having U+F0001.
  SetClipboard(long_line + "\n" + "b\xF3\xB0\x80\x82z");
  Key(box, Qt::Key_End, Qt::ControlModifier);
  Key(box, Qt::Key_Return);
  Key(box, Qt::Key_V, Qt::ControlModifier);
  // The pasted code, equal to the next one the memo would use, comes back unchanged.
  EXPECT_EQ(LinesOf(form_->Memo2), (Lines{long_line, own, long_line, "b\xF3\xB0\x80\x82z"}));
}

INSTANTIATE_TEST_SUITE_P(Memo, LongLineTest, ::testing::ValuesIn(kLongLines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MemoTest, KeepsAPlainAccessibilityWhileNoAssistiveTechnologyRuns) {
  ASSERT_FALSE(QAccessible::isActive());
  TForm1& form = Open();
  // Scintilla's own interface tells the text, at a cost on every caret move.
  QsciScintilla stock(forms::WidgetOf(form));
  QAccessibleInterface* full = QAccessible::queryAccessibleInterface(&stock);
  ASSERT_NE(full, nullptr);
  EXPECT_NE(full->textInterface(), nullptr);

  QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(Box(form.Memo2));
  ASSERT_NE(plain, nullptr);
  // The MemoBox offers no text interface but still reports itself as editable text.
  EXPECT_EQ(plain->textInterface(), nullptr);
  EXPECT_EQ(plain->role(), QAccessible::EditableText);
}

}  // namespace
}  // namespace sheaf::test_support
