/*
 * Due returns true at most once per interval, first one interval after construction, measured by
 * the supplied clock.
 */
#include "merge/progress.h"

#include <utility>

namespace sheaf {

ProgressPace::ProgressPace(std::function<Clock::time_point()> now)
    : now_(std::move(now)), next_(now_() + kInterval) {}

bool ProgressPace::Due() {
  const Clock::time_point now = now_();
  if (now < next_) return false;
  next_ = now + kInterval;
  return true;
}

}  // namespace sheaf
