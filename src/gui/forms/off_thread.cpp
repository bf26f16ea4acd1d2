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
  Start(std::move(work));
}

void OffThreadWork::Beside(std::function<void(std::stop_token)> work) {
  if (running_ && running_->showing) Start(std::move(work));
}

void OffThreadWork::Start(std::function<void(std::stop_token)> work) {
  running_->thread =
      std::jthread([this, &running = *running_, work = std::move(work)](std::stop_token stop) {
        try {
          work(stop);
        } catch (...) {
          running.escaped = std::current_exception();
        }
        form_.Queue([this] { Ended(); });
      });
}

void OffThreadWork::Ended() {
  Running& running = *running_;
  running.thread.join();
  // Work begun beside `show` that ended before it, while the form's thread answered between
  // the pieces of what it shows: the work ends once `show` has.
  if (running.showing) return;
  if (!running.closing && !running.escaped && running.show) {
    running.showing = true;
    std::exchange(running.show, nullptr)();
    running.showing = false;
    running.shown = true;
  }
  // Work begun beside it that outlasts it: its end ends the work, the form answering meanwhile.
  if (running.thread.joinable()) return;
  if (running.shown && !running.closing && !running.escaped) {
    // What the user did while the form's thread showed it (a click on "Выход", Esc) was done
    // while the work ran, and is taken so, before a box or dialog could take the input.
    Application->ProcessMessages();
  }
  Finish();
}

void OffThreadWork::Finish() {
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
