#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace sheaf {

// How far a build or a check has gone: the patches found so far while the tree is walked, then
// those of them done (staged, or read by a check), in merge order.
struct Progress {
  enum class Stage { kFinding, kDoing };
  Stage stage = Stage::kFinding;
  uint64_t found = 0;
  uint64_t done = 0;  // kDoing
};

// Called on the thread that builds, after every patch; what it shows and how often is the caller's.
using ProgressFunction = std::function<void(const Progress&)>;

// Raised where a build or a check honours a request to stop; goes no further than the build or
// the check.
struct Cancelled {};

// When progress is worth showing: at most ten times a second, and not before the work has taken
// a tenth of a second, so that a short build or check shows none.
class ProgressPace {
 public:
  using Clock = std::chrono::steady_clock;
  explicit ProgressPace(std::function<Clock::time_point()> now = Clock::now);

  // Whether progress may be shown now; once it says so, not again for a tenth of a second.
  bool Due();

 private:
  static constexpr Clock::duration kInterval = std::chrono::milliseconds(100);

  std::function<Clock::time_point()> now_;
  Clock::time_point next_;
};

}  // namespace sheaf
