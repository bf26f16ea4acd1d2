#pragma once

#include <QApplication>
#include <QGuiApplication>
#include <QString>
#include <QWidget>
#include <string_view>

#include "gui/forms/backend.h"

namespace forms {

struct WidgetPeer : Peer {
  explicit WidgetPeer(QWidget* widget) : widget(widget) {}

  QWidget* widget;  // owned by its parent widget
};

// The Qt widget behind a control.
inline QWidget* WidgetOf(const TControl& control) {
  return static_cast<WidgetPeer&>(BackendAccess::PeerOf(control)).widget;
}

// A dialog opened in the middle of long work has the ordinary cursor while it is open.
class OrdinaryCursor {
 public:
  OrdinaryCursor() : waiting_(QGuiApplication::overrideCursor() != nullptr) {
    if (waiting_) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  }
  ~OrdinaryCursor() {
    if (waiting_) QGuiApplication::restoreOverrideCursor();
  }
  OrdinaryCursor(const OrdinaryCursor&) = delete;
  OrdinaryCursor& operator=(const OrdinaryCursor&) = delete;

 private:
  bool waiting_;
};

// The window that owns the program's boxes and dialogs: the dialog that holds the input, else
// the active window.
inline QWidget* DialogOwner() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

// The program's bytes as they are shown, as Qt holds text.
QString ShownQString(std::string_view bytes);

}  // namespace forms
