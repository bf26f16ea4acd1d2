#pragma once

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/forms/controls.h"

namespace forms {

// Builds a form and runs its creation event, as the platform does for every form it creates.
template <class Form, class... Args>
std::unique_ptr<Form> CreateForm(Args&&... args) {
  auto form = std::make_unique<Form>(std::forward<Args>(args)...);
  form->DoCreate();
  return form;
}

// The application object: its title, its forms and its message loop. There is one, and
// `Application` points at it while it lives.
class TApplication {
 public:
  TApplication(int& argc, char** argv);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // The caption of plain message boxes and of the default error box; also the name.
  void SetTitle(std::string_view title);
  const std::string& Title() const { return title_; }

  // The first form created is the main form; the application owns every form.
  template <class Form, class... Args>
  void CreateForm(Form*& reference, Args&&... args) {
    auto form = forms::CreateForm<Form>(std::forward<Args>(args)...);
    reference = form.get();
    forms_.push_back(std::move(form));
  }

  // Shows the main form and runs the message loop until it is closed.
  int Run();
  // Handles what waits in the message loop now (input, queued calls, paints) and returns once
  // nothing is left; a request to end the program stays for the loop that ends on it.
  void ProcessMessages();

  // The default error box: the application's title, the error icon and `text`.
  void ShowError(std::string_view text);
  // The default display of an exception that escaped a handler: its what() in the error box.
  void ShowException(const std::exception& failure);

 private:
  struct Platform;
  std::unique_ptr<Platform> platform_;
  std::string title_;
  std::vector<std::unique_ptr<TForm>> forms_;
};

extern TApplication* Application;

// The wait cursor over the whole application while it lives.
class TWaitCursor {
 public:
  TWaitCursor();
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace forms
