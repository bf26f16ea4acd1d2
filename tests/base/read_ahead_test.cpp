#include "base/read_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace sheaf {
namespace {

// What the taking side saw of patch i: "t<i>" for its text, "l<i>" when taken large.
std::string Taken(const char* how, size_t i) { return std::string(how).append(std::to_string(i)); }

// Patches of 100 KiB: a batch of 256 would hold 25 MiB, past its 8 MiB; every seventh is too
// large to hold, and one read fails.
constexpr size_t kCount = 1000;
constexpr size_t kPatchBytes = size_t(100) << 10;
constexpr size_t kFailing = 900;

bool TooLarge(size_t i) { return i % 7 == 3; }

TEST(ReadAheadTest, TakesEveryPatchInOrderWithinItsMemoryUntilAReadFails) {
  std::mutex mutex;
  std::vector<std::string> taken;
  std::atomic<size_t> takes = 0;
  std::atomic<int64_t> held = 0;
  std::atomic<int64_t> most_held = 0;
  std::atomic<size_t> too_far = 0;
  const auto read = [&](size_t i, std::string& text) {
    if (i >= takes.load() + kReadAheadHeld) ++too_far;
    if (i == kFailing) throw std::runtime_error("read failed");
    if (TooLarge(i)) return false;
    text.assign(kPatchBytes, static_cast<char>('a' + i % 26));
    const int64_t now = held += static_cast<int64_t>(text.size());
    for (int64_t most = most_held.load();
         now > most && !most_held.compare_exchange_weak(most, now);) {
    }
    return true;
  };
  const auto take = [&](size_t i, const std::string& text) {
    const bool right = text == std::string(kPatchBytes, static_cast<char>('a' + i % 26));
    held -= static_cast<int64_t>(text.size());
    const std::lock_guard<std::mutex> hold(mutex);
    taken.push_back(Taken(right ? "t" : "wrong text ", i));
    ++takes;
  };
  const auto take_large = [&](size_t i) {
    const std::lock_guard<std::mutex> hold(mutex);
    taken.push_back(Taken("l", i));
    ++takes;
  };

  EXPECT_THROW(ReadAhead(kCount, read, take, take_large), std::runtime_error);

  std::vector<std::string> expected;
  for (size_t i = 0; i < kFailing; ++i) {
    expected.push_back(Taken(TooLarge(i) ? "l" : "t", i));
  }
  EXPECT_EQ(taken, expected);
  EXPECT_EQ(too_far.load(), 0u);
  // Two batches of 8 MiB, each passed by at most the last patch of either thread.
  EXPECT_LE(most_held.load(), int64_t(2) * ((int64_t(8) << 20) + 2 * int64_t(kPatchBytes)));
}

}  // namespace
}  // namespace sheaf
