// The inner pieces of a merge worth watching: the text-line reader and the merged-file writer,
// both over an in-memory disk so that only their own work is timed.

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>

#include "base/line_list.h"
#include "memory_disk.h"
#include "merge/merged_file.h"
#include "patch_trees.h"
#include "text/text_file.h"

namespace {

using namespace sheaf;

using sheaf::test_support::MemoryDisk;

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
  disk.CountWritesOnly();
  for (auto _ : state) {
    disk.written = 0;
    if (WriteMergedFile(disk, "/VadaZidid (10).vkp", "10", 10, body)) {
      state.SkipWithError("the merged file was not confirmed");
      break;
    }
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
