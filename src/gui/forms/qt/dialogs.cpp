#include "forms/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <utility>

#include "forms/application.h"
#include "forms/qt/peer.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace forms {

namespace {

QStyle::StandardPixmap IconOf(BoxIcon icon) {
  return icon == BoxIcon::kError ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxInformation;
}

void ShowQtBox(const BoxRequest& request) {
  QDialog box(QApplication::activeWindow());
  box.setWindowTitle(ShownText(request.title));
  auto* grid = new QGridLayout(&box);
  grid->setSizeConstraint(QLayout::SetFixedSize);
  if (request.icon != BoxIcon::kNone) {
    auto* icon = new QLabel(&box);
    const int extent = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    icon->setPixmap(box.style()->standardIcon(IconOf(request.icon), nullptr, &box).pixmap(extent));
    grid->addWidget(icon, 0, 0, Qt::AlignTop);
  }
  QString text = ShownText(request.text);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  auto* label = new QLabel(text, &box);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Wrapped to at most half the screen's width.
  const int limit = box.screen()->availableGeometry().width() / 2;
  label->setFixedSize(
      label->fontMetrics().boundingRect(QRect(0, 0, limit, 0), Qt::TextWordWrap, text).size());
  grid->addWidget(label, 0, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
  buttons->setCenterButtons(true);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  grid->addWidget(buttons, 1, 0, 1, 2);

  // A box shown in the middle of long work gets the ordinary cursor while it is open.
  const bool waiting = QGuiApplication::overrideCursor() != nullptr;
  if (waiting) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  box.exec();
  if (waiting) QGuiApplication::restoreOverrideCursor();
}

MessageBoxFunction& CurrentBoxFunction() {
  static MessageBoxFunction function = ShowQtBox;
  return function;
}

}  // namespace

MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction function) {
  return std::exchange(CurrentBoxFunction(), std::move(function));
}

void ShowMessageBox(const BoxRequest& request) { CurrentBoxFunction()(request); }

void ShowMessage(std::string_view text) {
  ShowMessageBox({BoxIcon::kNone, Application->Title(), std::string(text)});
}

void MessageDlg(std::string_view text, TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::kInformation:
      ShowMessageBox({BoxIcon::kInformation, "Information", std::string(text)});
      break;
    case TMsgDlgType::kError:
      ShowMessageBox({BoxIcon::kError, "Error", std::string(text)});
      break;
  }
}

std::string SelectDirectory(std::string_view caption) {
#ifdef _WIN32
  // No "insert a disk" box from the system while the user browses drives.
  const UINT error_mode = SetErrorMode(SEM_FAILCRITICALERRORS);
#endif
  const QString chosen = QFileDialog::getExistingDirectory(
      QApplication::activeWindow(), ShownText(caption), QString(), QFileDialog::ShowDirsOnly);
#ifdef _WIN32
  SetErrorMode(error_mode);
#endif
  if (chosen.isEmpty()) return {};
  return QDir::toNativeSeparators(QDir::cleanPath(chosen)).toLocal8Bit().toStdString();
}

}  // namespace forms
