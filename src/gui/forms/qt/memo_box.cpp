#include "gui/forms/qt/memo_box.h"

#include <Qsci/qscicommandset.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontInfo>
#include <QMenu>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <string_view>
#include <thread>
#include <utility>

#include "gui/forms/longest_lines.h"

namespace forms {

namespace {

// The text goes in in pieces of this size, so that no second copy of all of it ever exists.
constexpr size_t kPiece = size_t(1) << 20;
// The longest the window's thread fills a box before it answers the window system again.
constexpr auto kFillSlice = std::chrono::milliseconds(40);
// Room left after a fill: without it the first keystroke would grow the whole buffer.
constexpr size_t kSlack = size_t(1) << 20;
constexpr char kEllipsis[] = "…";

// With no assistive technology running, a plain interface: Scintilla's own counts the
// characters from the start of the text to the caret on every caret move and every edit, a
// tenth of a second a keystroke at a million lines. With one running, Scintilla's own.
QAccessibleInterface* PlainAccessibility(const QString&, QObject* object) {
  auto* box = dynamic_cast<MemoBox*>(object);
  if (box == nullptr || QAccessible::isActive()) return nullptr;
  return new QAccessibleWidget(box, QAccessible::EditableText);
}

long ScintillaColour(const QColor& colour) {
  return colour.red() | colour.green() << 8 | colour.blue() << 16;
}

QByteArray Bytes(const std::string& text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::string_view View(const QByteArray& bytes) {
  return std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Runs `work` on a thread of its own; once a slice of a fill has passed, the window's thread
// repaints the window and answers the system until it has ended, the user's input waiting.
void AwaitOffThread(const std::function<void()>& work) {
  std::promise<void> ended;
  std::future<void> done = ended.get_future();
  std::jthread thread([&] {
    try {
      work();
      ended.set_value();
    } catch (...) {
      ended.set_exception(std::current_exception());
    }
    // Wakes the window's thread where it waits for the system.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
  });
  if (done.wait_for(kFillSlice) == std::future_status::timeout) {
    while (done.wait_for(std::chrono::seconds(0)) == std::future_status::timeout) {
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                      QEventLoop::WaitForMoreEvents);
    }
  }
  thread.join();
  done.get();
}

}  // namespace

MemoBox::MemoBox(QWidget* parent) : QsciScintilla(parent) {
  static const bool installed = (QAccessible::installFactory(PlainAccessibility), true);
  (void)installed;
  // QScintilla sets a font of its own; a memo has the window's.
  QWidget::setFont(QFont());
  setUtf8(true);
  setEolMode(EolUnix);
  setWrapMode(WrapNone);
  for (int margin = 0; margin < 3; ++margin) setMarginWidth(margin, 0);
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Nothing here listens to the change notifications, and each costs time at every edit.
  SendScintilla(SCI_SETMODEVENTMASK, 0UL);
  SendScintilla(SCI_SETSCROLLWIDTH, 1UL);
  SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1UL);
  KeepMemoKeys();
  ApplyLook();
}

void MemoBox::KeepMemoKeys() {
  QsciCommandSet* commands = standardCommands();
  // A programmer's editor's commands that a memo has not.
  for (QsciCommand::Command command : {
           QsciCommand::LineDownRectExtend,
           QsciCommand::LineUpRectExtend,
           QsciCommand::CharLeftRectExtend,
           QsciCommand::CharRightRectExtend,
           QsciCommand::HomeRectExtend,
           QsciCommand::VCHome,
           QsciCommand::VCHomeExtend,
           QsciCommand::VCHomeRectExtend,
           QsciCommand::LineEndRectExtend,
           QsciCommand::PageUpRectExtend,
           QsciCommand::PageDownRectExtend,
           QsciCommand::LineDelete,
           QsciCommand::LineCut,
           QsciCommand::LineCopy,
           QsciCommand::LineTranspose,
           QsciCommand::LineDuplicate,
           QsciCommand::SelectionDuplicate,
           QsciCommand::SelectionLowerCase,
           QsciCommand::SelectionUpperCase,
           QsciCommand::EditToggleOvertype,
           QsciCommand::ZoomIn,
           QsciCommand::ZoomOut,
           QsciCommand::MoveSelectedLinesUp,
           QsciCommand::MoveSelectedLinesDown,
           QsciCommand::Formfeed,
           QsciCommand::Tab,
           QsciCommand::Backtab,
           QsciCommand::ParaDown,
           QsciCommand::ParaDownExtend,
           QsciCommand::ParaUp,
           QsciCommand::ParaUpExtend,
           QsciCommand::WordPartLeft,
           QsciCommand::WordPartLeftExtend,
           QsciCommand::WordPartRight,
           QsciCommand::WordPartRightExtend,
           QsciCommand::DeleteLineLeft,
           QsciCommand::DeleteLineRight,
           QsciCommand::VerticalCentreCaret,
           // Esc is the window's.
           QsciCommand::Cancel,
       }) {
    QsciCommand* found = commands->find(command);
    found->setKey(0);
    found->setAlternateKey(0);
  }
  // Home goes to the start of the line, not to its first non-blank.
  commands->find(QsciCommand::Home)->setKey(Qt::Key_Home);
  commands->find(QsciCommand::HomeExtend)->setKey(static_cast<int>(Qt::SHIFT) | Qt::Key_Home);
}

void MemoBox::ApplyLook() {
  // Scintilla takes a single family: the one the widget's font resolves to here.
  const QFontInfo resolved(font());
  const QByteArray family = resolved.family().toUtf8();
  const QPalette& colours = palette();
  SendScintilla(SCI_STYLESETFONT, STYLE_DEFAULT, family.constData());
  SendScintilla(SCI_STYLESETSIZEFRACTIONAL, STYLE_DEFAULT,
                std::lround(resolved.pointSizeF() * static_cast<double>(SC_FONT_SIZE_MULTIPLIER)));
  SendScintilla(SCI_STYLESETFORE, STYLE_DEFAULT, ScintillaColour(colours.color(QPalette::Text)));
  SendScintilla(SCI_STYLESETBACK, STYLE_DEFAULT, ScintillaColour(colours.color(QPalette::Base)));
  SendScintilla(SCI_STYLECLEARALL);
  SendScintilla(SCI_SETSELFORE, 1UL, ScintillaColour(colours.color(QPalette::HighlightedText)));
  SendScintilla(SCI_SETSELBACK, 1UL, ScintillaColour(colours.color(QPalette::Highlight)));
  SendScintilla(SCI_SETCARETFORE, ScintillaColour(colours.color(QPalette::Text)));
}

void MemoBox::changeEvent(QEvent* event) {
  QsciScintilla::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) ApplyLook();
}

void MemoBox::Append(const std::string& bytes) {
  SendScintilla(SCI_APPENDTEXT, bytes.size(), bytes.data());
}

void MemoBox::ShowPlaceholders(size_t first) const {
  for (size_t i = first; i < long_lines_.Count(); ++i) {
    SendScintilla(SCI_SETREPRESENTATION, long_lines_.Placeholder(i).c_str(), kEllipsis);
  }
}

void MemoBox::Fill(const sheaf::LineList& lines) {
  // The program fills a box that the user may only read.
  const bool read_only = isReadOnly();
  setReadOnly(false);
  FillEditable(lines);
  setReadOnly(read_only);
}

void MemoBox::FillEditable(const sheaf::LineList& lines) {
  // All the room at once, as growing copies the whole text each time; its pages cost their
  // faults as it is made (0.35 s at 86 MB), so a new document with that room is made off the
  // window's thread, with no style bytes, which a plain-text box never sets. The placeholders'
  // codes are kept off those the text holds there too.
  LongLines long_lines;
  long document = 0;
  AwaitOffThread([&] {
    size_t room = 0;
    bool any_long = false;
    for (size_t i = 0; i < lines.Count(); ++i) {
      room += LongLines::ShownSize(lines[i]) + 1;
      any_long |= lines[i].size() > LongLines::kShownBytes;
    }
    // Only a long line takes a placeholder, whose code no line may hold.
    for (size_t i = 0; any_long && i < lines.Count(); ++i) long_lines.KeepCodesOf(lines[i]);
    // A document of its own, which no editor shows yet, made by the editor that is never shown.
    document = documents_->SendScintilla(SCI_CREATEDOCUMENT, room + kSlack,
                                         static_cast<long>(SC_DOCUMENTOPTION_STYLES_NONE));
  });
  long_lines_ = std::move(long_lines);
  // Past QsciScintilla's document(), which a memo never shares with another editor.
  SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
  // The box holds it alone now; without the memory for it, the box made an empty one.
  if (document != 0) SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document);
  // What a document keeps of its own.
  setUtf8(true);
  setEolMode(EolUnix);
  SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);

  // The longest lines as shown, by their bytes.
  LongestLines longest;
  std::string piece;
  // A box of millions of lines fills in slices, the window repainted and the system answered
  // between them; the user's input waits, as it would for a fill in one go, and the box takes
  // none meanwhile.
  auto slice_start = std::chrono::steady_clock::now();
  const auto answer_between = [&slice_start] {
    if (std::chrono::steady_clock::now() - slice_start < kFillSlice) return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    slice_start = std::chrono::steady_clock::now();
  };
  for (size_t i = 0; i < lines.Count(); ++i) {
    if (i != 0) piece += '\n';
    const size_t before = piece.size();
    long_lines_.AppendShown(lines[i], piece);
    longest.Offer(piece.size() - before, i);
    if (piece.size() >= kPiece) {
      Append(piece);
      piece.clear();
      answer_between();
    }
  }
  Append(piece);
  ShowPlaceholders(0);
  SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
  // A fresh box: the caret and the view at the start.
  SendScintilla(SCI_GOTOPOS, 0UL);
  SendScintilla(SCI_SETXOFFSET, 0UL);

  // The horizontal range reaches the end of the widest line before it is ever drawn.
  long widest = 1;
  for (size_t line : longest.Lines()) {
    const int start = static_cast<int>(SendScintilla(SCI_POSITIONFROMLINE, line));
    const int end = static_cast<int>(SendScintilla(SCI_GETLINEENDPOSITION, line));
    const QByteArray text = bytes(start, end);
    widest = std::max(widest, SendScintilla(SCI_TEXTWIDTH, STYLE_DEFAULT, text.constData()));
  }
  SendScintilla(SCI_SETSCROLLWIDTH, static_cast<unsigned long>(widest));
}

size_t MemoBox::LineCount() const {
  // Scintilla counts one line in an empty text; a memo, none.
  return length() == 0 ? 0 : static_cast<size_t>(lines());
}

std::string MemoBox::Line(size_t i) const {
  const int start = static_cast<int>(SendScintilla(SCI_POSITIONFROMLINE, i));
  const int end = static_cast<int>(SendScintilla(SCI_GETLINEENDPOSITION, i));
  // QScintilla's bytes() hold a terminating NUL too.
  return long_lines_.Expand(View(bytes(start, end)).substr(0, static_cast<size_t>(end - start)));
}

QByteArray MemoBox::fromMimeData(const QMimeData* source, bool& rectangular) const {
  const QByteArray text = QsciScintilla::fromMimeData(source, rectangular);
  const size_t first = long_lines_.Count();
  std::string shown;
  long_lines_.AppendShownText(View(text), shown);
  ShowPlaceholders(first);
  return Bytes(shown);
}

QMimeData* MemoBox::toMimeData(const QByteArray& text, bool rectangular) const {
  if (!long_lines_.HoldsPlaceholder(View(text)))
    return QsciScintilla::toMimeData(text, rectangular);
  return QsciScintilla::toMimeData(Bytes(long_lines_.Expand(View(text))), rectangular);
}

bool MemoBox::focusNextPrevChild(bool next) {
  // Tab and Shift+Tab move on to the next control, as in every memo of a dialog.
  return QWidget::focusNextPrevChild(next);
}

void MemoBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    const QPoint at(static_cast<int>(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, caret)),
                    static_cast<int>(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, caret)));
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at));
    contextMenuEvent(&menu);
    return;
  }
  // Esc goes on to the form, as in the system's own edit box: Scintilla would take it to cancel
  // what a plain-text box never opens.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->ignore();
    return;
  }
  QsciScintilla::keyPressEvent(event);
}

void MemoBox::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  const bool selected = hasSelectedText();
  const auto add = [&](const std::string& caption, bool enabled, auto command) {
    menu.addAction(QString::fromStdString(caption), this, command)->setEnabled(enabled);
  };
  add(menu_words_.undo, isUndoAvailable(), [this] { undo(); });
  add(menu_words_.redo, isRedoAvailable(), [this] { redo(); });
  menu.addSeparator();
  add(menu_words_.cut, selected, [this] { cut(); });
  add(menu_words_.copy, selected, [this] { copy(); });
  add(menu_words_.paste, SendScintilla(SCI_CANPASTE) != 0, [this] { paste(); });
  add(menu_words_.erase, selected, [this] { removeSelectedText(); });
  menu.addSeparator();
  add(menu_words_.select_all, length() > 0, [this] { selectAll(); });
  menu.exec(event->globalPos());
}

}  // namespace forms
