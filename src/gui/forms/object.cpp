/*
 * Shows an exception that escaped a handler in the application's box.
 */
#include "gui/forms/object.h"

#include "gui/forms/application.h"

namespace forms {

void ShowEscaped(const std::exception& failure) { Application->ShowException(failure); }

}  // namespace forms
