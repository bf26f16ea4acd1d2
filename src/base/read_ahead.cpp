#include "base/read_ahead.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace sheaf {

namespace {

// The patches read together before they are taken, and the most memory they hold: two such
// batches are held at a time.
constexpr size_t kBatchPatches = 256;
// A batch is read while the one before it is taken.
static_assert(2 * kBatchPatches <= kReadAheadHeld);
constexpr uint64_t kBatchBytes = uint64_t(8) << 20;
// What a buffer may keep for the next batch.
constexpr size_t kKeptCapacity = size_t(16) << 10;
// A second thread, where the machine has a second core, that runs one piece of work at a time
// beside the caller's own.
class Helper {
 public:
  Helper() {
    if (std::thread::hardware_concurrency() < 2) return;
    try {
      thread_ = std::thread([this] { Serve(); });
    } catch (const std::system_error&) {
      // No thread to be had: the caller does it all.
    }
  }
  ~Helper() {
    if (!thread_.joinable()) return;
    {
      const std::lock_guard<std::mutex> hold(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

  // Starts `work`, which must not raise, on the second thread; nothing where there is none.
  void Start(const std::function<void()>& work) {
    if (!thread_.joinable()) return;
    {
      const std::lock_guard<std::mutex> hold(mutex_);
      work_ = &work;
    }
    changed_.notify_all();
  }
  // Returns once the work started has ended.
  void Wait() {
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait(hold, [this] { return work_ == nullptr; });
  }

 private:
  void Serve() {
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
      changed_.wait(hold, [this] { return stop_ || work_ != nullptr; });
      if (stop_) return;
      hold.unlock();
      (*work_)();
      hold.lock();
      work_ = nullptr;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  const std::function<void()>* work_ = nullptr;
  bool stop_ = false;
  std::thread thread_;
};

// Runs work(i) for i from `first` on this thread and the helper's, each taking the next i as it
// is free, until `last` or until a call returns false; every call begun is ended whatever the
// others do. `meanwhile` runs on this thread first. Returns where the calls stopped: work(i) ran
// for every i before it.
template <class Work, class Meanwhile>
size_t Share(Helper& helper, size_t first, size_t last, Work&& work, Meanwhile&& meanwhile) {
  std::atomic<size_t> next = first;
  std::atomic<bool> enough = false;
  const std::function<void()> take_turns = [&] {
    while (!enough.load(std::memory_order_relaxed)) {
      const size_t i = next.fetch_add(1);
      if (i >= last) return;
      if (!work(i)) enough.store(true, std::memory_order_relaxed);
    }
  };
  helper.Start(take_turns);
  meanwhile();
  take_turns();
  helper.Wait();
  return std::min(next.load(), last);
}

struct Slot {
  std::string text;
  bool held = false;  // false: too large to hold, taken from where it is
  std::exception_ptr failure;
};

// A run of patches read together.
struct Batch {
  size_t first = 0;
  size_t last = 0;
  std::vector<Slot>* slots = nullptr;
};

}  // namespace

void ReadAhead(size_t count, const std::function<bool(size_t i, std::string& text)>& read,
               const std::function<void(size_t i, const std::string& text)>& take,
               const std::function<void(size_t i)>& take_large) {
  Helper helper;
  std::vector<Slot> buffers[2];
  // One batch is taken while the next is read.
  Batch ready;
  const auto take_ready = [&] {
    for (size_t i = ready.first; i < ready.last; ++i) {
      Slot& slot = (*ready.slots)[i - ready.first];
      if (slot.failure) std::rethrow_exception(std::exchange(slot.failure, nullptr));
      if (slot.held) {
        take(i, slot.text);
      } else {
        take_large(i);
      }
      if (slot.text.capacity() > kKeptCapacity) std::string().swap(slot.text);
    }
    ready.last = ready.first;
  };
  for (size_t first = 0; first < count || ready.last > ready.first;) {
    Batch next{first, std::min(first + kBatchPatches, count),
               &buffers[ready.slots == &buffers[0] ? 1 : 0]};
    if (next.slots->size() < next.last - first) next.slots->resize(next.last - first);
    std::atomic<uint64_t> bytes = 0;
    std::exception_ptr taking;
    next.last = Share(
        helper, next.first, next.last,
        [&](size_t i) {
          Slot& slot = (*next.slots)[i - next.first];
          slot.held = false;
          try {
            slot.held = read(i, slot.text);
          } catch (...) {
            slot.failure = std::current_exception();
          }
          if (!slot.held) slot.text.clear();
          return (bytes += slot.text.size()) < kBatchBytes;
        },
        [&] {
          try {
            take_ready();
          } catch (...) {
            taking = std::current_exception();
          }
        });
    if (taking) std::rethrow_exception(taking);
    ready = next;
    first = next.last;
  }
}

void OnTwoThreads(size_t count, const std::function<void(size_t i)>& work) {
  Helper helper;
  Share(
      helper, 0, count,
      [&work](size_t i) {
        work(i);
        return true;
      },
      [] {});
}

}  // namespace sheaf
