#pragma once

#include <cstddef>
#include <functional>
#include <ostream>

#include "merge/progress.h"

namespace sheaf {

// A build's or a check's progress on standard error, where that is a terminal: one line
// rewritten in place with CR, at most ten times a second and not before the work has taken a
// tenth of a second, and cleared before anything else is written. Elsewhere it writes nothing,
// so that scripts see what they always saw.
class ProgressLine {
 public:
  using Clock = ProgressPace::Clock;
  ProgressLine(std::ostream& err, bool shown, bool check,
               std::function<Clock::time_point()> now = Clock::now);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void Update(const Progress& progress);
  void Clear();

 private:
  std::ostream& err_;
  bool shown_;
  bool check_;
  ProgressPace pace_;
  size_t width_ = 0;  // of the line shown now
};

}  // namespace sheaf
