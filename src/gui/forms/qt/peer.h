#pragma once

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

// The program's bytes as they are shown, as Qt holds text.
QString ShownQString(std::string_view bytes);

}  // namespace forms
