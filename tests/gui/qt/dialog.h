#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

namespace sheaf::test_support {

// The modal dialog open now, for a test to drive; fails the test when there is none.
template <class Dialog>
Dialog* OpenDialog() {
  if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) return dialog;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<Dialog*>(widget);
    if (dialog != nullptr && dialog->isVisible()) return dialog;
  }
  ADD_FAILURE() << "no dialog open";
  return nullptr;
}

}  // namespace sheaf::test_support
