#include "read_ahead.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace sheaf {

namespace {

// The patches staged together before their copies are taken, and the most memory they hold:
// two such batches are held at a time.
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

// Runs work(i) for every i in [first, last) on this thread and the helper's, each taking the
// next i as it is free; every call is made whatever the others do. `meanwhile` runs on this
// thread first.
template <class Work, class Meanwhile>
void Share(Helper& helper, size_t first, size_t last, Work&& work, Meanwhile&& meanwhile) {
  std::atomic<size_t> next = first;
  const std::function<void()> take_turns = [&] {
    for (size_t i; (i = next.fetch_add(1)) < last;) work(i);
  };
  helper.Start(take_turns);
  meanwhile();
  take_turns();
  helper.Wait();
}

struct Slot {
  std::string text;
  std::exception_ptr failure;
};

// A run of small patches, staged together.
struct Batch {
  size_t first = 0;
  size_t last = 0;
  std::vector<Slot>* slots = nullptr;
};

}  // namespace

void ReadAhead(const std::vector<FoundPatch>& patches, uint64_t kept_size,
               const std::function<void(size_t i, std::string& text)>& read,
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
      take(i, slot.text);
      if (slot.text.capacity() > kKeptCapacity) std::string().swap(slot.text);
    }
    ready.last = ready.first;
  };
  for (size_t first = 0; first < patches.size() || ready.last > ready.first;) {
    if (first < patches.size() && patches[first].size > kept_size) {
      // Taken in order, after the batch read before it.
      take_ready();
      take_large(first++);
      continue;
    }
    Batch next{first, first, &buffers[ready.slots == &buffers[0] ? 1 : 0]};
    for (uint64_t bytes = 0;
         next.last < patches.size() && next.last - first < kBatchPatches &&
         patches[next.last].size <= kept_size && bytes + patches[next.last].size <= kBatchBytes;
         ++next.last) {
      bytes += patches[next.last].size;
    }
    if (next.slots->size() < next.last - first) next.slots->resize(next.last - first);
    std::exception_ptr taking;
    Share(
        helper, next.first, next.last,
        [&](size_t i) {
          Slot& slot = (*next.slots)[i - next.first];
          try {
            read(i, slot.text);
          } catch (...) {
            slot.failure = std::current_exception();
          }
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
  Share(helper, 0, count, work, [] {});
}

}  // namespace sheaf
