/*
 * Shows error text, or an escaped exception's what(), in a message box with the application's
 * title and error icon.
 */
#include "gui/forms/application.h"

#include "gui/forms/dialogs.h"

namespace forms {

TApplication* Application = nullptr;

void TApplication::ShowError(std::string_view text) {
  ShowMessageBox({BoxIcon::kError, title_, std::string(text)});
}

void TApplication::ShowException(const std::exception& failure) { ShowError(failure.what()); }

}  // namespace forms
