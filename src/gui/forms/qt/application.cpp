/*
 * Backs TApplication with a QApplication held in its Platform struct. The constructor creates Qt's
 * application first, sets the window icon from whichever of the four sizes the program's resources
 * hold, and only then sets the global Application pointer; the destructor clears it. Run shows the
 * first form and enters Qt's event loop.
 */
#include "gui/forms/application.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>

#include "gui/forms/qt/peer.h"

namespace forms {

struct TApplication::Platform {
  Platform(int& argc, char** argv) : application(argc, argv) {}
  QApplication application;
};

TApplication::TApplication(int& argc, char** argv)
    : platform_(std::make_unique<Platform>(argc, argv)) {
  // The program's icon, where the program carries one.
  QIcon icon;
  for (int size : {16, 32, 64, 128}) {
    const QString file = QStringLiteral(":/MAINICON/%1.png").arg(size);
    if (QFile::exists(file)) icon.addFile(file);
  }
  QApplication::setWindowIcon(icon);
  Application = this;
}

TApplication::~TApplication() { Application = nullptr; }

void TApplication::SetTitle(std::string_view title) {
  title_ = title;
  QCoreApplication::setApplicationName(ShownQString(title));
}

int TApplication::Run() {
  if (forms_.empty()) return 0;
  forms_.front()->Show();
  return QApplication::exec();
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(); }

// Qt stacks override cursors, so each TWaitCursor undoes only its own.
TWaitCursor::TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }

TWaitCursor::~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }

}  // namespace forms
