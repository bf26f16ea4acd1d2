#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>

#include "gui/forms/application.h"
#include "gui/forms/controls.h"

namespace forms {

// A form's work on a thread of its own, one piece at a time, so that the form draws and answers
// meanwhile: what takes long, such as reading many files. The thread reads no control; what it
// has to show it queues to the form (TForm::Queue).
class OffThreadWork {
 public:
  // What is left of the work once its thread has ended, for its end to use.
  struct Ending {
    std::optional<TWaitCursor> wait;
  };

  // `busy` is told true as work starts and false once it has ended: the form's commands that
  // must wait go off and back on.
  OffThreadWork(TForm& form, std::function<void(bool busy)> busy);

  bool Busy() const { return running_ != nullptr; }

  // Runs `work` on a thread of its own with the wait cursor on; once it has ended, on the form's
  // thread, `show` with the commands still off (what takes long to show, such as filled lists),
  // then `finish` with them on (boxes, dialogs). Nothing while other work runs.
  void Run(std::function<void(std::stop_token)> work, std::function<void()> show,
           std::function<void(Ending&)> finish);
  // From `show`: runs `work` on a thread of its own beside what `show` does on the form's, and
  // `finish` waits for it, the form answering meanwhile as while the first work ran.
  void Beside(std::function<void(std::stop_token)> work);
  // Asks the work running now to stop; where `closing`, the form closes once the work has ended,
  // and shows nothing of it.
  void Stop(bool closing);

 private:
  struct Running {
    Ending ending{std::optional<TWaitCursor>(std::in_place)};
    std::function<void()> show;
    std::function<void(Ending&)> finish;
    std::exception_ptr escaped;
    bool closing = false;
    bool showing = false;
    bool shown = false;
    std::jthread thread;  // last: it goes first, while the rest is still there
  };

  void Start(std::function<void(std::stop_token)> work);
  // On the form's thread, as each thread ends.
  void Ended();
  void Finish();

  TForm& form_;
  std::function<void(bool)> busy_;
  std::unique_ptr<Running> running_;
};

}  // namespace forms
