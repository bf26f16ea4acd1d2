#include "cli/progress_line.h"

#include <algorithm>
#include <string>
#include <utility>

#include "words/words.h"

namespace sheaf {

ProgressLine::ProgressLine(std::ostream& err, bool shown, bool check,
                           std::function<Clock::time_point()> now)
    : err_(err), shown_(shown), check_(check), pace_(std::move(now)) {}

void ProgressLine::Update(const Progress& progress) {
  if (!shown_ || !pace_.Due()) return;
  const std::string text = words::CliProgress(progress, check_);
  // The words are ASCII: a character a byte, and a shorter line covers what a longer one left.
  err_ << '\r' << text;
  if (text.size() < width_) err_ << std::string(width_ - text.size(), ' ');
  width_ = std::max(width_, text.size());
  err_.flush();
}

void ProgressLine::Clear() {
  if (width_ == 0) return;
  err_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
  width_ = 0;
}

}  // namespace sheaf
