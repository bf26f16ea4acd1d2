#include "gui/forms/off_thread.h"

#include <utility>

namespace forms {

OffThreadWork::OffThreadWork(TForm& form, std::function<void(bool busy)> busy)
    : form_(form), busy_(std::move(busy)) {}

void OffThreadWork::Run(std::function<void(std::stop_token)> work, std::function<void()> show,
                        std::function<void(Ending&)> finish) {
  if (running_) return;
  running_ = std::make_unique<Running>();
  running_->show = std::move(show);
  running_->finish = std::move(finish);
  busy_(true);
  running_->thread =
      std::jthread([this, &running = *running_, work = std::move(work)](std::stop_token stop) {
        try {
          work(stop);
        } catch (...) {
          running.escaped = std::current_exception();
        }
        form_.Queue([this] { Finish(); });
      });
}

void OffThreadWork::Finish() {
  running_->thread.join();
  if (!running_->closing && !running_->escaped && running_->show) {
    running_->show();
    // What the user did while the form's thread showed it (a click on "Выход", Esc) was done
    // while the work ran, and is taken so, before a box or dialog could take the input.
    Application->ProcessMessages();
  }
  std::unique_ptr<Running> running = std::move(running_);
  busy_(false);
  if (running->closing) {
    form_.Close();
    return;
  }
  if (running->escaped) std::rethrow_exception(running->escaped);
  if (running->finish) running->finish(running->ending);
}

void OffThreadWork::Stop(bool closing) {
  if (!running_) return;
  running_->closing = running_->closing || closing;
  running_->thread.request_stop();
}

}  // namespace forms
