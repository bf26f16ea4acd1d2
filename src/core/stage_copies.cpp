#include "stage_copies.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "io_failure.h"
#include "memory_file.h"

namespace sheaf {

namespace {

// The patches staged together before their copies are taken, and the most memory they hold:
// two such batches are held at a time.
constexpr size_t kBatchPatches = 256;
constexpr uint64_t kBatchBytes = uint64_t(8) << 20;
// What a buffer may keep for the next batch.
constexpr size_t kKeptCapacity = size_t(16) << 10;
constexpr char kEndOfText = 0x1A;
constexpr std::string_view kMarker = "\r\n+0\r\n";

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

// One read of the source and one write of the marked copy.
void StageFromMemory(Disk& disk, Staging& staging, const FoundPatch& patch, std::string& text) {
  Check(disk.ReadFile(patch.path, patch.size, text), patch.path);
  if (const size_t stop = text.find(kEndOfText); stop != std::string::npos) text.resize(stop);
  text += kMarker;
  const std::string staged = staging.PathOf(patch.name);
  std::unique_ptr<File> copy;
  // A name taken already is not a copy of this build's.
  Check(staging.folder().Open(patch.name, OpenMode::kCreate, copy), staged);
  Check(copy->Write(text.data(), text.size()), staged);
  Check(copy->Close(), staged);
}

void StageOnDisk(Staging& staging, const FoundPatch& patch,
                 const std::function<void(TextFile& copy)>& take) {
  const std::string staged = staging.PathOf(patch.name);
  const IoError code = staging.folder().CopyIn(patch.path, patch.name);
  Check(code, code == IoError::kFileExists ? staged : patch.path);
  // A read-only patch's copy must still take its marker.
  Check(staging.folder().ClearReadOnly(patch.name), staged);
  staging.Mark(patch.name);
  std::unique_ptr<File> file;
  if (staging.folder().Open(patch.name, OpenMode::kRead, file) != IoError::kNone) {
    throw UnreadableCopy{staged};
  }
  TextFile copy(std::move(file), staged);
  take(copy);
  copy.Close().Check();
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

void StageCopies(Disk& disk, Staging& staging, const std::vector<FoundPatch>& patches,
                 uint64_t kept_size, const std::function<void(TextFile& copy)>& take) {
  Helper helper;
  std::vector<Slot> buffers[2];
  // The copies of one batch are taken while the next batch is staged.
  Batch ready;
  const auto take_ready = [&] {
    for (size_t i = ready.first; i < ready.last; ++i) {
      Slot& slot = (*ready.slots)[i - ready.first];
      if (slot.failure) std::rethrow_exception(std::exchange(slot.failure, nullptr));
      TextFile copy(std::make_unique<MemoryFile>(slot.text), staging.PathOf(patches[i].name));
      take(copy);
      copy.Close().Check();
      if (slot.text.capacity() > kKeptCapacity) std::string().swap(slot.text);
    }
    ready.last = ready.first;
  };
  for (size_t first = 0; first < patches.size() || ready.last > ready.first;) {
    if (first < patches.size() && patches[first].size > kept_size) {
      // Taken in merge order, after the copies staged before it.
      take_ready();
      StageOnDisk(staging, patches[first++], take);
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
            StageFromMemory(disk, staging, patches[i], slot.text);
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

void DeleteCopies(Staging& staging, const std::vector<FoundPatch>& patches) noexcept {
  Helper helper;
  Share(
      helper, 0, patches.size(),
      [&](size_t i) { static_cast<void>(staging.folder().DeleteFile(patches[i].name)); }, [] {});
}

}  // namespace sheaf
