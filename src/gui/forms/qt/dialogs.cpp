/*
 * Shows modal message boxes and file and directory pickers. ShowSystemBox builds its box on a
 * QDialog on the stack: an icon beside wrapped, selectable text, with a centred OK button below.
 * It returns once the box is closed. The pickers return the chosen path as local 8-bit bytes, or
 * an empty string when the user cancels.
 */
#include "gui/forms/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>

#include "gui/forms/qt/peer.h"

namespace forms {

namespace {

// Anything but error or warning gives the information icon; kNone never reaches here, as
// ShowSystemBox checks for it first.
QStyle::StandardPixmap IconOf(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::kError:
      return QStyle::SP_MessageBoxCritical;
    case BoxIcon::kWarning:
      return QStyle::SP_MessageBoxWarning;
    default:
      return QStyle::SP_MessageBoxInformation;
  }
}

}  // namespace

void ShowSystemBox(const BoxRequest& request) {
  QDialog box(DialogOwner());
  box.setWindowTitle(ShownQString(request.title));
  auto* grid = new QGridLayout(&box);
  // A fixed-size layout sizes the box to its contents and keeps the user from resizing it.
  grid->setSizeConstraint(QLayout::SetFixedSize);
  if (request.icon != BoxIcon::kNone) {
    auto* icon = new QLabel(&box);
    const int extent = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    icon->setPixmap(box.style()->standardIcon(IconOf(request.icon), nullptr, &box).pixmap(extent));
    grid->addWidget(icon, 0, 0, Qt::AlignTop);
  }
  const QString text = QString::fromStdString(ShownBoxText(request.text));
  auto* label = new QLabel(text, &box);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Wrapped to at most half the screen's width.
  const int limit = box.screen()->availableGeometry().width() / 2;
  // On a screen 1920 pixels wide the limit is 960: a long text wraps within 960 pixels and grows
  // in height, while a short one keeps its own narrower width.
  label->setFixedSize(
      label->fontMetrics().boundingRect(QRect(0, 0, limit, 0), Qt::TextWordWrap, text).size());
  grid->addWidget(label, 0, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
  buttons->setCenterButtons(true);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  grid->addWidget(buttons, 1, 0, 1, 2);

  const OrdinaryCursor cursor;
  box.exec();
}

std::string SelectDirectory(std::string_view caption) {
  const QString chosen = QFileDialog::getExistingDirectory(DialogOwner(), ShownQString(caption),
                                                           QString(), QFileDialog::ShowDirsOnly);
  if (chosen.isEmpty()) return {};
  // cleanPath drops a trailing separator and any . or .. parts before the path is given native
  // separators.
  return QDir::toNativeSeparators(QDir::cleanPath(chosen)).toLocal8Bit().toStdString();
}

std::string SelectFile(std::string_view caption) {
  const QString chosen = QFileDialog::getOpenFileName(DialogOwner(), ShownQString(caption));
  if (chosen.isEmpty()) return {};
  return QDir::toNativeSeparators(chosen).toLocal8Bit().toStdString();
}

}  // namespace forms
