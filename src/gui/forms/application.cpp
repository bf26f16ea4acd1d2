#include "gui/forms/application.h"

#include "gui/forms/dialogs.h"

namespace forms {

TApplication* Application = nullptr;

void TApplication::ShowException(const std::exception& failure) {
  ShowMessageBox({BoxIcon::kError, title_, wording_ ? wording_(failure) : failure.what()});
}

}  // namespace forms
