// The inner pieces of a merge worth watching: the text-line reader and the merged-file writer,
// both over an in-memory disk so that only their own work is timed.

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "base/line_list.h"
#include "disk/disk.h"
#include "disk/memory_file.h"
#include "merge/merged_file.h"
#include "patch_trees.h"
#include "text/text_file.h"

namespace {

using namespace sheaf;

// Files held in memory; a file being written only counts its bytes.
class MemoryDisk : public Disk {
 public:
  std::map<std::string, std::string> files;
  uint64_t written = 0;

  IoError MakeDirs(const std::string&) override { return IoError::kNone; }
  IoError CurrentDir(std::string&) override { return IoError::kAccessDenied; }
  IoError List(const std::string&, const std::string&, uint32_t, ListDetail,
               std::vector<DirEntry>& entries) override {
    entries.clear();
    return IoError::kNone;
  }
  IoError DeleteFile(const std::string&) override { return IoError::kNone; }
  IoError Rename(const std::string&, const std::string&) override { return IoError::kNone; }
  IoError Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) override {
    if (mode == OpenMode::kRead) {
      const auto found = files.find(path);
      if (found == files.end()) return IoError::kFileNotFound;
      file = std::make_unique<MemoryFile>(found->second);
    } else {
      file = std::make_unique<Counter>(written);
    }
    return IoError::kNone;
  }
  IoError OpenFolder(const std::string&, std::unique_ptr<Folder>&) override {
    return IoError::kAccessDenied;
  }
  IoError OpenTree(const std::string&, std::unique_ptr<Folder>&) override {
    return IoError::kAccessDenied;
  }
  IoError LockFile(const std::string&, bool, std::unique_ptr<Lock>&) override {
    return IoError::kAccessDenied;
  }
  IoError SyncFolder(const std::string&) override { return IoError::kNone; }
  std::string ProgramFolder() override { return "/"; }

 private:
  class Counter : public File {
   public:
    explicit Counter(uint64_t& written) : written_(written) {}
    IoError Read(char*, size_t, size_t&) override { return IoError::kAccessDenied; }
    IoError Write(const char*, size_t size) override {
      written_ += size;
      return IoError::kNone;
    }
    IoError Truncate(uint64_t) override { return IoError::kNone; }
    IoError Sync() override { return IoError::kNone; }
    IoError Close() override { return IoError::kNone; }

   private:
    uint64_t& written_;
  };
};

constexpr size_t kLargeBuffer = size_t(10) << 20;

// One patch of 10 MiB, the same for every run.
std::string LargePatch() {
  std::mt19937_64 random(7);
  return bench::PatchText(0, kLargeBuffer, random);
}

void BM_ReadLines(benchmark::State& state) {
  MemoryDisk disk;
  const std::string& text = disk.files["patch.vkp"] = LargePatch();
  size_t lines_read = 0;
  for (auto _ : state) {
    // Unreserved, as a build fills it: a build does not know the patches' sizes ahead.
    LineList lines;
    TextFile file(disk, "patch.vkp");
    file.Reset();
    file.ReadLines(lines);
    file.Close();
    lines_read = lines.Count();
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["lines"] = static_cast<double>(lines_read);
}
BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond);

void BM_WriteMergedFile(benchmark::State& state) {
  const std::string text = LargePatch();
  LineList body;
  for (size_t begin = 0; begin < text.size();) {
    const size_t end = text.find("\r\n", begin);
    body.Add(std::string_view(text).substr(begin, end - begin));
    begin = end + 2;
  }
  MemoryDisk disk;
  for (auto _ : state) {
    disk.written = 0;
    WriteMergedFile(disk, "/VadaZidid (10).vkp", "10", 10, body);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * disk.written));
  state.counters["lines"] = static_cast<double>(body.Count());
}
BENCHMARK(BM_WriteMergedFile)->Unit(benchmark::kMillisecond);

// A figure of /proc/self/status, in KiB.
long StatusKiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string word; status >> word;) {
    long kib = 0;
    if (word == key && status >> kib) return kib;
  }
  return -1;
}

// Empty lines, as a patch of blank lines makes them by the hundred million: the peak of
// resident memory they take, per line, and the time to add them. With `reserved`, room is
// asked for as a build asks for it for a patch of CR LF lines.
void BM_AddEmptyLines(benchmark::State& state) {
  constexpr size_t kLines = 50'000'000;
  double peak_per_line = 0;
  for (auto _ : state) {
    state.PauseTiming();
    LineList lines;
    // Sets the peak resident size of the process back to its current size.
    if (!(std::ofstream("/proc/self/clear_refs") << "5")) {
      state.SkipWithError("cannot reset the peak resident size");
      break;
    }
    const long before = StatusKiB("VmRSS:");
    state.ResumeTiming();
    if (state.range(0) != 0) lines.Reserve(2 * kLines, 2 * kLines / 8);
    for (size_t i = 0; i < kLines; ++i) lines.Add({});
    state.PauseTiming();
    peak_per_line = std::max(peak_per_line, (StatusKiB("VmHWM:") - before) * 1024.0 / kLines);
    lines.Clear();
    state.ResumeTiming();
  }
  state.counters["bytes_per_line"] = peak_per_line;
  state.counters["lines"] = static_cast<double>(kLines);
}
BENCHMARK(BM_AddEmptyLines)->ArgName("reserved")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
