#include "gui/forms/object.h"

#include "gui/forms/application.h"

namespace forms {

void Dispatch(const TNotifyEvent& event, TObject* sender) {
  if (!event) return;
  try {
    event(sender);
  } catch (const std::exception& failure) {
    Application->ShowException(failure);
  }
}

}  // namespace forms
