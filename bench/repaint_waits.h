#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <thread>

namespace sheaf::bench {

// Repaints asked of a window every 10 ms from a thread of its own, as the window system would
// ask them, one at a time; and the longest wait until the window painted.
class RepaintWaits {
 public:
  using Clock = std::chrono::steady_clock;

  // `ask` runs on the asking thread, after the time of the asking was taken. `lost`, where
  // given, tells there whether the window no longer holds what was asked though it did not
  // paint: it is asked again, timed from then.
  void Start(
      std::function<void()> ask, std::function<bool()> lost = [] { return false; }) {
    ticker_ =
        std::jthread([this, ask = std::move(ask), lost = std::move(lost)](std::stop_token stop) {
          while (!stop.stop_requested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            int64_t asked = 0;
            const int64_t now = Clock::now().time_since_epoch().count();
            if (asked_.compare_exchange_strong(asked, now)) {
              ask();
            } else if (lost() && asked_.compare_exchange_strong(asked, now)) {
              ++lost_;
              ask();
            }
          }
        });
  }

  // On the window's thread: no more asking, and a repaint still waiting counts with its wait so
  // far.
  void Stop(bool building) {
    ticker_ = {};
    Painted(building);
  }

  // On the window's thread as it paints what was asked; `building` whether the build still runs.
  void Painted(bool building) {
    const int64_t asked = asked_.exchange(0);
    if (asked == 0) return;
    const Clock::duration waited = Clock::now() - Clock::time_point(Clock::duration(asked));
    longest_ = std::max(longest_, waited);
    if (building) longest_building_ = std::max(longest_building_, waited);
  }

  // How many asked repaints the window dropped unpainted.
  int Lost() const { return lost_; }
  double Longest() const { return std::chrono::duration<double>(longest_).count(); }
  // Of the repaints answered while the build ran.
  double LongestBuilding() const {
    return std::chrono::duration<double>(longest_building_).count();
  }

 private:
  std::atomic<int64_t> asked_ = 0;  // on the steady clock; 0 while none waits
  std::atomic<int> lost_ = 0;
  Clock::duration longest_{};
  Clock::duration longest_building_{};
  std::jthread ticker_;  // last: it goes first, while the rest is still there
};

}  // namespace sheaf::bench
