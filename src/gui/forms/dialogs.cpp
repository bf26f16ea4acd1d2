#include "gui/forms/dialogs.h"

#include <utility>

#include "gui/forms/application.h"
#include "gui/forms/backend.h"

namespace forms {

namespace {

MessageBoxFunction& CurrentBoxFunction() {
  static MessageBoxFunction function = ShowSystemBox;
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
  // The form classes' own titles, the same in every program on them, as a class library's
  // dialogs have theirs: the only words the program's words (words/) do not hold.
  switch (type) {
    case TMsgDlgType::kInformation:
      ShowMessageBox({BoxIcon::kInformation, "Information", std::string(text)});
      break;
    case TMsgDlgType::kWarning:
      ShowMessageBox({BoxIcon::kWarning, "Warning", std::string(text)});
      break;
    case TMsgDlgType::kError:
      ShowMessageBox({BoxIcon::kError, "Error", std::string(text)});
      break;
  }
}

}  // namespace forms
