#include "gui/forms/controls.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFont>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QWindow>
#include <utility>

#include "base/display_text.h"
#include "gui/forms/qt/memo_box.h"
#include "gui/forms/qt/peer.h"

namespace forms {

QString ShownQString(std::string_view bytes) {
  const std::string utf8 = sheaf::ShownUtf8(bytes);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

namespace {

// A window has no parent to own it: its peer does. An owned form is a dialog of its owner's,
// which deletes it should the owner go first.
struct FormPeer : WidgetPeer {
  explicit FormPeer(TForm* owner)
      : WidgetPeer(owner ? new QDialog(WidgetOf(*owner)) : new QWidget), alive(widget) {}
  ~FormPeer() override { delete alive.data(); }

  QPointer<QWidget> alive;
};

// Gives a dialog's Esc to the form's OnEscape, where it has one, before the dialog closes on it.
class DialogEscape : public QObject {
 public:
  DialogEscape(TForm& form, QWidget* dialog) : QObject(dialog), form_(form) {
    dialog->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !form_.OnEscape ||
        !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) {
      return QObject::eventFilter(watched, event);
    }
    Dispatch(form_.OnEscape, &form_);
    return true;
  }

 private:
  TForm& form_;
};

// Asks the form's OnCloseQuery before its window takes a close, whoever sent it.
class CloseQuery : public QObject {
 public:
  CloseQuery(TForm& form, QWidget* window) : QObject(window), form_(form) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Close) return QObject::eventFilter(watched, event);
    bool can_close = true;
    Dispatch(form_.OnCloseQuery, &form_, can_close);
    if (can_close) return false;
    event->ignore();
    return true;
  }

 private:
  TForm& form_;
};

template <class Widget>
Widget* As(const TControl& control) {
  return static_cast<Widget*>(WidgetOf(control));
}

}  // namespace

void TControl::SetPlace(int left, int top) { WidgetOf(*this)->move(left, top); }

void TControl::SetBounds(int left, int top, int width, int height) {
  WidgetOf(*this)->setGeometry(left, top, width, height);
}

void TControl::SetEnabled(bool enabled) { WidgetOf(*this)->setEnabled(enabled); }

void TControl::Repaint() { WidgetOf(*this)->repaint(); }

TMemo::TMemo(TForm& parent)
    : TControl(&parent, std::make_unique<WidgetPeer>(new MemoBox(WidgetOf(parent)))) {}

void TMemo::SetMenuWords(MemoMenuWords words) {
  As<MemoBox>(*this)->SetMenuWords(std::move(words));
}

void TMemo::SetReadOnly(bool read_only) { As<MemoBox>(*this)->setReadOnly(read_only); }

void TMemo::SetLines(sheaf::LineList lines) { As<MemoBox>(*this)->Fill(lines); }

// The box holds its own copy of the lines once filled.
void TMemo::ShowLines(std::shared_ptr<const sheaf::LineList> lines) {
  As<MemoBox>(*this)->Fill(*lines);
}

size_t TMemo::LineCount() const { return As<MemoBox>(*this)->LineCount(); }

std::string TMemo::Line(size_t i) const { return As<MemoBox>(*this)->Line(i); }

TEdit::TEdit(TForm& parent)
    : TControl(&parent, std::make_unique<WidgetPeer>(new QLineEdit(WidgetOf(parent)))) {}

std::string TEdit::Text() const { return As<QLineEdit>(*this)->text().toLocal8Bit().toStdString(); }

void TEdit::SetText(std::string_view text) {
  As<QLineEdit>(*this)->setText(
      QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
}

TLabel::TLabel(TForm& parent)
    : TControl(&parent, std::make_unique<WidgetPeer>(new QLabel(WidgetOf(parent)))) {
  As<QLabel>(*this)->setTextFormat(Qt::PlainText);
  As<QLabel>(*this)->adjustSize();
}

void TLabel::SetCaption(std::string_view caption) {
  auto* label = As<QLabel>(*this);
  label->setText(ShownQString(caption));
  label->adjustSize();
}

TButton::TButton(TForm& parent)
    : TControl(&parent, std::make_unique<WidgetPeer>(new QPushButton(WidgetOf(parent)))) {
  QObject::connect(As<QPushButton>(*this), &QPushButton::clicked,
                   [this] { Dispatch(OnClick, this); });
}

void TButton::SetCaption(std::string_view caption) {
  As<QPushButton>(*this)->setText(ShownQString(caption));
}

TForm::TForm(TForm* owner) : TControl(nullptr, std::make_unique<FormPeer>(owner)), owner_(owner) {
  // A form has the face colour of dialogs and buttons, as the platform's own forms.
  WidgetOf(*this)->setBackgroundRole(QPalette::Button);
  WidgetOf(*this)->setAutoFillBackground(true);
  new CloseQuery(*this, WidgetOf(*this));
  // A dialog's Esc closes it unless the form takes it; a form of its own tells the program.
  if (owner == nullptr) {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), WidgetOf(*this));
    QObject::connect(escape, &QShortcut::activated, [this] { Dispatch(OnEscape, this); });
  } else {
    new DialogEscape(*this, WidgetOf(*this));
  }
}

TForm::~TForm() = default;

void TForm::SetCaption(std::string_view caption) {
  WidgetOf(*this)->setWindowTitle(ShownQString(caption));
}

void TForm::SetClientSize(int width, int height) { WidgetOf(*this)->resize(width, height); }

void TForm::SetFont(std::string_view name, int points) {
  QFont font;
  // Where `name` is missing, a face of Arial's metrics: as narrow as the bitmap faces the
  // window was laid out with, so captions fit their places.
  font.setFamilies({QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                    QStringLiteral("Liberation Sans"),
                    QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(points);
  WidgetOf(*this)->setFont(font);
}

void TForm::Show() {
  PlaceOnFirstShow();
  WidgetOf(*this)->show();
}

void TForm::ShowModal() {
  PlaceOnFirstShow();
  const OrdinaryCursor cursor;
  static_cast<QDialog*>(WidgetOf(*this))->exec();
}

void TForm::PlaceOnFirstShow() {
  if (shown_) return;
  shown_ = true;
  QWidget* window = WidgetOf(*this);
  const std::vector<TControl*> order = TabOrdered(*this);
  for (size_t i = 1; i < order.size(); ++i) {
    QWidget::setTabOrder(WidgetOf(*order[i - 1]), WidgetOf(*order[i]));
  }
  // Create the platform window now: where the platform reports its frame this early, the
  // outer size can be met.
  window->winId();
  const QMargins frame = window->windowHandle()->frameMargins();
  if (!frame.isNull() && outer_width_ > 0) {
    window->resize(QSize(outer_width_, outer_height_).shrunkBy(frame));
  }
  if (position_ != TPosition::kDesigned) {
    const QRect area = position_ == TPosition::kOwnerFormCenter && owner_
                           ? WidgetOf(*owner_)->frameGeometry()
                           : window->screen()->availableGeometry();
    const QSize outer = window->size().grownBy(frame);
    window->move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, outer, area).topLeft());
  }
}

void TForm::Close() { WidgetOf(*this)->close(); }

void TForm::Queue(std::function<void()> call) {
  // Qt drops a queued call whose context object is gone.
  QMetaObject::invokeMethod(
      WidgetOf(*this), [call = std::move(call)] { RunQueued(call); }, Qt::QueuedConnection);
}

}  // namespace forms
