#pragma once

#include <QString>
#include <QWidget>
#include <string_view>

#include "forms/controls.h"

namespace forms {

struct Peer {
  explicit Peer(QWidget* widget) : widget(widget) {}
  virtual ~Peer() = default;

  QWidget* widget;  // owned by its parent widget
};

// The Qt widget behind a control.
inline QWidget* WidgetOf(const TControl& control) { return control.peer().widget; }

// The program's bytes as they are shown.
QString ShownText(std::string_view bytes);

}  // namespace forms
