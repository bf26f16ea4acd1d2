#pragma once

#include <cerrno>

namespace sheaf {

// Calls interrupted by a signal in a row, with nothing done, after which the interruption is
// the call's failure: retrying is right, but a file whose every call is interrupted (a FUSE or
// network file system that answers so) would be retried for ever.
inline constexpr int kInterruptedCalls = 100;

// call() made again while it fails with EINTR, at most kInterruptedCalls times in all; its last
// result, errno set where that is a failure. Every retry of the POSIX disk goes through here.
template <class Call>
auto Uninterrupted(Call&& call) {
  for (int calls = 1;; ++calls) {
    const auto result = call();
    if (result >= 0 || errno != EINTR || calls == kInterruptedCalls) return result;
  }
}

}  // namespace sheaf
