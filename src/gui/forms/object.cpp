#include "forms/object.h"

#include "forms/application.h"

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
