/*
 * Implements the probes that tests use to inspect and drive forms through their Qt widgets. Each
 * control is mapped to its widget with WidgetOf, then read through Qt properties or driven with
 * QTest events. Prepare must run before any dialog opens. Drivers whose action blocks in a nested
 * loop queue their reader on a zero-delay timer first. Later shares one application-wide timer
 * whose single connection is replaced on every call. Memo drivers first give the box the focus
 * through BoxOf.
 */
#include "probe.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <map>

#include "gui/forms/qt/memo_box.h"
#include "gui/forms/qt/peer.h"

namespace sheaf::test_support::probe {

// Meant to run before any dialog is shown, since the attribute decides which kind of dialog Qt
// opens.
void Prepare() {
  // Tests drive Qt's own dialogs, which every platform has.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void Settle(forms::TForm& form) {
  // The request only asks for activation. processEvents below lets it take effect where the
  // platform has already done so.
  forms::WidgetOf(form)->activateWindow();
  // The platform activates it in its own time.
  QApplication::processEvents();
}

Kind KindOf(const forms::TControl& control) {
  QWidget* widget = forms::WidgetOf(control);
  // MemoBox is checked with dynamic_cast. The later widget kinds use qobject_cast, and the first
  // match wins.
  if (dynamic_cast<forms::MemoBox*>(widget) != nullptr) return Kind::kMemo;
  if (qobject_cast<QLineEdit*>(widget) != nullptr) return Kind::kEdit;
  if (qobject_cast<QLabel*>(widget) != nullptr) return Kind::kLabel;
  if (qobject_cast<QPushButton*>(widget) != nullptr) return Kind::kButton;
  return Kind::kOther;
}

Place PlaceOf(const forms::TControl& control) {
  // Geometry relative to the parent widget, in pixels.
  const QRect place = forms::WidgetOf(control)->geometry();
  return {place.x(), place.y(), place.width(), place.height()};
}

Place TextPlace(const forms::TControl& label) {
  QWidget* widget = forms::WidgetOf(label);
  // Takes the size from sizeHint, i.e. what the label's text needs rather than the size the label
  // was given.
  return {widget->x(), widget->y(), widget->sizeHint().width(), widget->sizeHint().height()};
}

int TextWidth(const forms::TControl& control) {
  // The width of the control's text, as Text reads it, measured in the control's own font.
  return forms::WidgetOf(control)->fontMetrics().horizontalAdvance(
      QString::fromStdString(Text(control)));
}

int ButtonFrame(const forms::TButton& button) {
  QWidget* widget = forms::WidgetOf(button);
  return widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
}

bool IsChildOf(const forms::TControl& control, const forms::TForm& form) {
  // True only for a direct child of the form's widget.
  return forms::WidgetOf(control)->parentWidget() == forms::WidgetOf(form);
}

std::string Text(const forms::TControl& control) {
  QWidget* widget = forms::WidgetOf(control);
  if (auto* button = qobject_cast<QPushButton*>(widget)) return button->text().toStdString();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
  // Anything that is neither a button nor a label is treated as a QLineEdit, so callers pass only
  // these three kinds.
  return qobject_cast<QLineEdit*>(widget)->text().toStdString();
}

void Click(forms::TButton& button) { qobject_cast<QPushButton*>(forms::WidgetOf(button))->click(); }

std::vector<const forms::TControl*> TabWalk(const forms::TForm&,
                                            const std::vector<const forms::TControl*>& controls,
                                            const forms::TControl& first, size_t steps) {
  // Maps widgets back to the listed controls, so focus-chain widgets outside the list are skipped.
  std::map<const QWidget*, const forms::TControl*> control_of;
  for (const forms::TControl* control : controls) control_of[forms::WidgetOf(*control)] = control;
  std::vector<const forms::TControl*> walk;
  QWidget* widget = forms::WidgetOf(first);
  // Follows nextInFocusChain from first, including first itself, and records listed widgets that
  // take Tab focus. It stops at steps entries or after 100 hops, so a chain with fewer such
  // widgets still ends.
  for (int hops = 0; hops < 100 && walk.size() < steps; ++hops) {
    // count is checked before operator[] so that unlisted widgets are not added to the map.
    if (control_of.count(widget) && (widget->focusPolicy() & Qt::TabFocus)) {
      walk.push_back(control_of[widget]);
    }
    widget = widget->nextInFocusChain();
  }
  return walk;
}

bool IsVisible(const forms::TForm& form) { return forms::WidgetOf(form)->isVisible(); }

void Resize(forms::TForm& form, int width, int height) {
  forms::WidgetOf(form)->resize(width, height);
  // Lets the resize and the resulting layout events be delivered before the caller measures
  // anything.
  QApplication::processEvents();
}

bool IsEnabled(const forms::TControl& control) { return forms::WidgetOf(control)->isEnabled(); }

// Any override cursor counts as shown.
bool WaitCursorShown() { return QGuiApplication::overrideCursor() != nullptr; }

void CloseButton(forms::TForm& form) { forms::WidgetOf(form)->close(); }

// Queues action, then runs the main loop until action or what it starts calls exit. If that has
// not happened after 10 seconds, the watchdog exits with 1. Returns exec's exit code.
int RunLoopDoing(const std::function<void()>& action) {
  QTimer::singleShot(0, action);
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  watchdog.start(10000);
  return QApplication::exec();
}

// Processes events until done returns true or 20 seconds pass. Returns whether done succeeded.
bool RunLoopUntil(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

void PressEscape(forms::TForm& form) {
  // The form's own focus, where it is enabled: the platform may keep another window active
  // meanwhile, and then moves no focus from a control disabled.
  QWidget* focus = forms::WidgetOf(form)->focusWidget();
  if (focus == nullptr || !focus->isEnabled()) focus = forms::WidgetOf(form);
  QTest::keyClick(focus, Qt::Key_Escape);
}

namespace {

QTimer& LaterTimer() {
  static QTimer* timer = [] {
    // Parented to the application, so it is deleted with it. It is created on first use, which
    // requires the QApplication to exist by then.
    auto* later = new QTimer(QCoreApplication::instance());
    later->setSingleShot(true);
    later->setInterval(0);
    return later;
  }();
  return *timer;
}

}  // namespace

void Later(const std::function<void()>& action) {
  // Drops the previous connection first, so only the newest action runs when the timer fires.
  CancelLater();
  QObject::connect(&LaterTimer(), &QTimer::timeout, action);
  LaterTimer().start();
}

void CancelLater() {
  LaterTimer().stop();
  // Disconnects every receiver of timeout, leaving the timer free for the next Later.
  QObject::disconnect(&LaterTimer(), &QTimer::timeout, nullptr, nullptr);
}

bool TakesInput(const forms::TForm& form) {
  const QWidget* modal = QApplication::activeModalWidget();
  // True when no modal widget is active or the form itself is the active modal widget.
  return modal == nullptr || modal == forms::WidgetOf(form);
}

std::string CopyAll(forms::TMemo& memo) {
  QWidget* box = forms::WidgetOf(memo);
  box->setFocus();
  // Select-all and copy, as a user would, so the result comes from the clipboard and not from the
  // memo's lines.
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
  return QGuiApplication::clipboard()->text().toStdString();
}

namespace {

forms::MemoBox* BoxOf(forms::TMemo& memo) {
  auto* box = static_cast<forms::MemoBox*>(forms::WidgetOf(memo));
  // Sets the focus only if the box lacks it. processEvents lets the focus-in be handled before
  // keys arrive.
  if (!box->hasFocus()) {
    box->setFocus();
    QApplication::processEvents();
  }
  return box;
}

// The point before the character at `column` of `line`, in the viewport; with `inside`, the
// middle of that character.
QPoint PointAt(forms::MemoBox* box, size_t line, size_t column, bool inside = false) {
  const auto x = [&](size_t at) {
    return box->SendScintilla(
        QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL,
        box->positionFromLineIndex(static_cast<int>(line), static_cast<int>(at)));
  };
  const long y = box->SendScintilla(
      QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL,
      box->positionFromLineIndex(static_cast<int>(line), static_cast<int>(column)));
  return {static_cast<int>(inside ? (x(column) + x(column + 1)) / 2 : x(column)),
          static_cast<int>(y) + box->textHeight(static_cast<int>(line)) / 2};
}

// Translates the kShift and kCtrl bits, e.g. kShift | kCtrl gives both modifiers. Other bits are
// ignored.
Qt::KeyboardModifiers Modifiers(int held) {
  Qt::KeyboardModifiers modifiers;
  if (held & kShift) modifiers |= Qt::ShiftModifier;
  if (held & kCtrl) modifiers |= Qt::ControlModifier;
  return modifiers;
}

}  // namespace

void Press(forms::TMemo& memo, Key key, int held) {
  static const std::map<Key, Qt::Key> kKeys = {
      {Key::kHome, Qt::Key_Home},     {Key::kEnd, Qt::Key_End},
      {Key::kDown, Qt::Key_Down},     {Key::kRight, Qt::Key_Right},
      {Key::kReturn, Qt::Key_Return}, {Key::kBackspace, Qt::Key_Backspace},
      {Key::kDelete, Qt::Key_Delete}, {Key::kInsert, Qt::Key_Insert},
      {Key::kA, Qt::Key_A},           {Key::kC, Qt::Key_C},
      {Key::kV, Qt::Key_V},           {Key::kX, Qt::Key_X},
      {Key::kY, Qt::Key_Y},           {Key::kZ, Qt::Key_Z}};
  // at throws std::out_of_range for a key missing from the table.
  QTest::keyClick(BoxOf(memo), kKeys.at(key), Modifiers(held));
}

void Type(forms::TMemo& memo, std::string_view text) {
  forms::MemoBox* box = BoxOf(memo);
  // The length is passed explicitly because a string_view need not end in NUL.
  for (QChar c : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) {
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

void ClickAt(forms::TMemo& memo, size_t line, size_t column, int held) {
  forms::MemoBox* box = BoxOf(memo);
  QTest::mouseClick(box->viewport(), Qt::LeftButton, Modifiers(held), PointAt(box, line, column));
}

// As the platform delivers one: a click, then the double click and its release.
void DoubleClickAt(forms::TMemo& memo, size_t line, size_t column) {
  forms::MemoBox* box = BoxOf(memo);
  const QPoint at = PointAt(box, line, column, true);
  QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(box->viewport(), Qt::LeftButton, {}, at);
}

void DragThrough(forms::TMemo& memo, const std::vector<std::pair<size_t, size_t>>& path) {
  forms::MemoBox* box = BoxOf(memo);
  // path must not be empty. The drag presses at the first point, moves through every point
  // including the first, and releases at the last.
  QTest::mousePress(box->viewport(), Qt::LeftButton, {},
                    PointAt(box, path.front().first, path.front().second));
  for (const auto& [line, column] : path) {
    QTest::mouseMove(box->viewport(), PointAt(box, line, column));
  }
  QTest::mouseRelease(box->viewport(), Qt::LeftButton, {},
                      PointAt(box, path.back().first, path.back().second));
}

std::string Clipboard() { return QGuiApplication::clipboard()->text().toStdString(); }

void SetClipboard(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

Menu ChooseFromMenu(forms::TMemo& memo, bool by_keyboard, const std::string& caption) {
  forms::MemoBox* box = BoxOf(memo);
  Menu read;
  // Runs from the timer inside the popup's loop, and fills read by reference. If no menu opened,
  // read stays empty.
  const auto choose = [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions()) {
      if (action->isSeparator()) continue;
      read.captions.push_back(action->text().toStdString());
      if (action->isEnabled()) read.enabled.push_back(read.captions.back());
      if (read.captions.back() == caption) chosen = action;
    }
    menu->close();
    if (chosen != nullptr) chosen->trigger();
  };
  // Queued before opening because the popup blocks until it closes.
  QTimer::singleShot(0, choose);
  if (by_keyboard) {
    QTest::keyClick(box, Qt::Key_F10, Qt::ShiftModifier);
  } else {
    const QPoint at = PointAt(box, 0, 0);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, box->viewport()->mapToGlobal(at));
    QApplication::sendEvent(box->viewport(), &event);
  }
  return read;
}

std::vector<std::vector<std::string>> RowsOf(const forms::TListView& list) {
  // Assumes the list view's widget is a QTableView, and reads the cells from its model.
  const QAbstractItemModel* model = static_cast<QTableView*>(forms::WidgetOf(list))->model();
  std::vector<std::vector<std::string>> rows;
  for (int row = 0; row < model->rowCount(); ++row) {
    std::vector<std::string> cells;
    for (int column = 0; column < model->columnCount(); ++column) {
      // Each cell is its display text, empty for cells without text.
      cells.push_back(model->index(row, column).data().toString().toStdString());
    }
    rows.push_back(cells);
  }
  return rows;
}

void ClickColumn(forms::TListView& list, int column) {
  QHeaderView* header = static_cast<QTableView*>(forms::WidgetOf(list))->horizontalHeader();
  // The middle of the column's header section. sectionViewportPosition accounts for horizontal
  // scrolling.
  const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                  header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

std::string Copy(forms::TListView& list, bool all) {
  QWidget* table = forms::WidgetOf(list);
  table->setFocus();
  if (all) QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
  // The clipboard is cleared first, so an empty result means the copy put nothing there rather
  // than leaving older text.
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
  return QGuiApplication::clipboard()->text().toStdString();
}

}  // namespace sheaf::test_support::probe
