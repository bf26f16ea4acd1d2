// Times sheafwright-cli merging generated trees against `cat` of the same patches in merge
// order, the floor of reading every byte once and writing it once, and takes its peak memory:
// "many" and "large" patches, "rich" patches of the format's richer lines, one patch of 500 MB
// of empty lines, and one patch of a single 50 MB line. Also times what flushing the merged
// file for durability adds, and the window's figures (window_bench) for "many", the long line,
// 100,000 small patches and the real-shaped trees, one phone model's folder and 15 of them
// (against the command line, with how long the window takes to answer a repaint meanwhile);
// times the check of every tree against its merge, and of "many" with a 64 MiB firmware dump, as
// JSON and its --writes too; and takes the peak memory of the check alone of a line of 1 GiB of
// zero bytes, of 5,000,000 byte ranges and of 3,000,000 writes of one address.
//
// Usage: merge_bench [SEED [CLI]], CLI being the sheafwright-cli to time (the one built beside
// it by default), so that two builds are measured alike.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "disk/names.h"
#include "patch_trees.h"

namespace fs = std::filesystem;
using sheaf::bench::TreeShape;

namespace {

constexpr int kRuns = 5;
// One patch of this many bytes of empty lines.
constexpr uint64_t kBlankBytes = uint64_t(500) << 20;
// One patch of one line of this many bytes.
constexpr uint64_t kLongLineBytes = uint64_t(50) << 20;
// The trees only checked: one line of this many zero bytes, one patch of this many one-byte
// ranges, and one of this many writes of one address.
constexpr uint64_t kZeroBytes = uint64_t(1) << 30;
constexpr uint64_t kManyRanges = 5000000;
constexpr uint64_t kOneAddressWrites = 3000000;
// The firmware dump "many" is also checked against, from address 0: its lines, at 0xA0000000
// and above, all lie past its end, so it is read whole.
constexpr uint64_t kDumpBytes = uint64_t(64) << 20;

// The sheafwright-cli measured.
std::string g_cli = SHEAF_CLI_BINARY;

struct Run {
  double seconds;      // wall clock
  double cpu_seconds;  // user and system time
  long peak_kib;
};

// Runs `argv` in `dir` with standard output going to `out`, as a whole process that ends with
// status 0 or `also_ok`.
Run Spawn(const std::vector<std::string>& argv, const std::string& dir, const std::string& out,
          int also_ok = 0) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("wait4 failed");
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != also_ok)) {
    throw std::runtime_error(argv[0] + " failed with status " + std::to_string(status));
  }
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return {took.count(), seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_maxrss};
}

template <class T>
T Median(const std::vector<Run>& runs, T Run::*field) {
  std::vector<T> values;
  for (const Run& run : runs) values.push_back(run.*field);
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string Seconds(const std::vector<Run>& runs) {
  std::string text;
  for (const Run& run : runs) {
    char piece[32];
    std::snprintf(piece, sizeof piece, "%s%.3f", text.empty() ? "" : " ", run.seconds);
    text += piece;
  }
  return text;
}

struct Figures {
  double cli;
  double cat;
  double cli_cpu;
  double cat_cpu;
  long peak_kib;
  uint64_t merged_bytes;
  double calls_per_patch;  // 0 when not counted
  double check;            // sheafwright-cli --check of the same tree
  long check_peak_kib;
  std::string check_summary;
  // --check --firmware of the dump, and --check --json; 0 when not measured.
  double check_firmware;
  long check_firmware_peak_kib;
  double check_json;
  // --writes, every write listed; 0 when not measured.
  double writes;
  long writes_peak_kib;
  // The medians of window_bench's figures, by name; empty when not measured.
  std::map<std::string, double> window;
  double flush;  // what the flushes for durability add to writing the merged file
};

// The figures window_bench printed, one "name value" a line.
std::map<std::string, double> WindowFigures(const std::string& printed) {
  std::FILE* file = std::fopen(printed.c_str(), "r");
  if (file == nullptr) throw std::runtime_error("window_bench printed nothing");
  std::map<std::string, double> figures;
  char name[32];
  double value = 0;
  while (std::fscanf(file, "%31s %lf", name, &value) == 2) figures[name] = value;
  std::fclose(file);
  if (!figures.count("build")) throw std::runtime_error("window_bench printed no build time");
  return figures;
}

// One run of window_bench from `program`, its figures added to `runs`.
void RunWindow(const std::vector<std::string>& window, const std::string& program,
               std::map<std::string, std::vector<double>>& runs) {
  const std::string out = program + "/window.txt";
  ::sync();
  Spawn(window, program, out);
  for (const auto& [figure, value] : WindowFigures(out)) runs[figure].push_back(value);
}

// The medians of window_bench's figures over its runs, each printed with the runs' values.
std::map<std::string, double> WindowMedians(const std::string& name,
                                            std::map<std::string, std::vector<double>>& runs) {
  std::map<std::string, double> medians;
  for (auto& [figure, values] : runs) {
    std::sort(values.begin(), values.end());
    medians[figure] = values[values.size() / 2];
    std::string all;
    for (double value : values) {
      char piece[32];
      std::snprintf(piece, sizeof piece, "%s%.3f", all.empty() ? "" : " ", value);
      all += piece;
    }
    std::printf("%s: window %s %.6f (median of %zu: %s)\n", name.c_str(), figure.c_str(),
                medians[figure], values.size(), all.c_str());
  }
  return medians;
}

// One patch of a single line of `bytes` bytes of address pairs, ending in CR LF.
std::vector<std::string> WriteLongLinePatch(const std::string& root, uint64_t bytes) {
  fs::create_directories(root);
  std::FILE* file = std::fopen((root + "/long.vkp").c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot write the long-line patch");
  std::string block;
  while (block.size() < (1 << 20)) block += "00389C10: 0F 3C ";
  for (uint64_t written = 0; written < bytes; written += block.size()) {
    std::fwrite(block.data(), 1, block.size(), file);
  }
  std::fputs("\r\n", file);
  std::fclose(file);
  return {"long.vkp"};
}

// One patch of `bytes` bytes of empty CR LF lines: the most lines a patch of its size can hold.
std::vector<std::string> WriteBlankPatch(const std::string& root, uint64_t bytes) {
  fs::create_directories(root);
  std::FILE* file = std::fopen((root + "/blank.vkp").c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot write the blank patch");
  std::string block(1 << 20, '\n');
  for (size_t i = 0; i < block.size(); i += 2) block[i] = '\r';
  for (uint64_t written = 0; written < bytes; written += block.size()) {
    std::fwrite(block.data(), 1, block.size(), file);
  }
  std::fclose(file);
  return {"blank.vkp"};
}

// One patch of `bytes` zero bytes and no line break: one line that is none of the kinds.
std::vector<std::string> WriteZeroPatch(const std::string& root, uint64_t bytes) {
  fs::create_directories(root);
  std::FILE* file = std::fopen((root + "/zeros.vkp").c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot write the zero patch");
  const std::string block(1 << 20, '\0');
  for (uint64_t written = 0; written < bytes; written += block.size()) {
    std::fwrite(block.data(), 1, block.size(), file);
  }
  std::fclose(file);
  return {"zeros.vkp"};
}

// One patch of `count` data lines, each of one byte: at addresses two apart, or with `one_address`
// all at one, each expecting a byte the one before did not write.
std::vector<std::string> WriteRangesPatch(const std::string& root, uint64_t count,
                                          bool one_address) {
  fs::create_directories(root);
  std::FILE* file = std::fopen((root + "/ranges.vkp").c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot write the ranges patch");
  for (uint64_t i = 0; i < count; ++i) {
    if (one_address) {
      std::fputs("10: 00 01\r\n", file);
    } else {
      std::fprintf(file, "%08llX: 01\r\n", static_cast<unsigned long long>(2 * i));
    }
  }
  std::fclose(file);
  return {"ranges.vkp"};
}

// A firmware dump of `bytes` bytes from `seed`: no run of equal bytes for a file system to
// spare.
void WriteDump(const std::string& path, uint64_t bytes, uint64_t seed) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot write the firmware dump");
  std::mt19937_64 random(seed);
  std::vector<uint64_t> block((1 << 20) / sizeof(uint64_t));
  for (uint64_t written = 0; written < bytes; written += block.size() * sizeof(uint64_t)) {
    for (uint64_t& word : block) word = random();
    std::fwrite(block.data(), sizeof(uint64_t), block.size(), file);
  }
  std::fclose(file);
}

// The last line `out` holds: a check's summary.
std::string LastLine(const std::string& out) {
  std::string last;
  std::ifstream report(out);
  for (std::string line; std::getline(report, line);) last = line;
  return last;
}

struct Layout {
  std::string tree;
  std::string program;  // beside it, with a copy of the sheafwright-cli measured
  std::string cli;
};

// The tree that `lay` writes under `work`, and its program folder.
template <class Lay>
Layout LayOut(const std::string& name, Lay&& lay, const std::string& work) {
  Layout layout{work + "/" + name, work + "/" + name + "-program", ""};
  lay(layout.tree);
  fs::create_directory(layout.program);
  layout.cli = layout.program + "/sheafwright-cli";
  fs::copy_file(g_cli, layout.cli);
  return layout;
}

// The peak memory of one `sheafwright-cli --check` of the tree that `lay` writes, against its
// target: 64 MiB and 48 bytes a byte range written; and the check's time against one merge of
// the tree.
template <class Lay>
void MeasureCheckPeak(const std::string& name, Lay&& lay, uint64_t ranges,
                      const std::string& work) {
  const auto [tree, program, cli] = LayOut(name, lay, work);
  const std::string out = program + "/check.txt";
  constexpr int kConflicts = 3;
  ::sync();
  const Run run = Spawn({cli, "--check", tree}, program, out, kConflicts);
  const std::string summary = LastLine(out);
  ::sync();
  const Run merge = Spawn({cli, tree}, program, "/dev/null");
  const double target_mib = 64 + 48.0 * double(ranges) / (1 << 20);
  std::printf("%s: sheafwright-cli --check %.3f s, peak %.1f MiB (target %.1f MiB)\n", name.c_str(),
              run.seconds, run.peak_kib / 1024.0, target_mib);
  std::printf("%s: check found %s\n", name.c_str(), summary.c_str());
  std::printf("%s: check/merge = %.2f (target 1; %.3f s against %.3f s, one run each)\n",
              name.c_str(), run.seconds / merge.seconds, run.seconds, merge.seconds);
  std::fflush(stdout);
  fs::remove_all(tree);
  fs::remove_all(program);
}

// Seconds to write `bytes` to a new file in `folder`, close it and rename it over the file the
// call before left; with `flush`, also to flush the file before closing and the folder after, as
// a build does with its merged file. Replacing a file already on disk frees its blocks, which a
// flush then waits for (on a file system mounted with `discard`, for their discarding too).
double WriteSeconds(const std::string& folder, uint64_t bytes, bool flush) {
  const std::string path = folder + "/flush-probe";
  const std::string part = path + ".part";
  const std::string block(1 << 20, 'x');
  const auto start = std::chrono::steady_clock::now();
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) throw std::runtime_error("cannot write " + part);
  for (uint64_t written = 0; written < bytes; written += block.size()) {
    if (::write(fd, block.data(), std::min<uint64_t>(block.size(), bytes - written)) < 0) {
      throw std::runtime_error("cannot write " + part);
    }
  }
  if (flush) ::fsync(fd);
  ::close(fd);
  if (::rename(part.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot rename " + part);
  if (flush) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(dir);
    ::close(dir);
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

// The system calls of one merge of `tree` over its patches, as `strace -c -f` counts them; 0
// where strace is not installed.
double SystemCallsPerPatch(const std::vector<std::string>& merge, const std::string& program,
                           int count) {
  if (!fs::exists("/usr/bin/strace")) return 0;
  const std::string counts = program + "/strace.txt";
  std::vector<std::string> traced = {"/usr/bin/strace", "-c", "-f", "-o", counts};
  traced.insert(traced.end(), merge.begin(), merge.end());
  Spawn(traced, program, "/dev/null");
  std::ifstream report(counts);
  std::string last;
  for (std::string line; std::getline(report, line);) {
    if (line.find(" total") != std::string::npos) last = line;
  }
  std::istringstream fields(last);
  std::string percent, seconds, per_call;
  uint64_t calls = 0;
  fields >> percent >> seconds >> per_call >> calls;
  fs::remove(counts);
  return double(calls) / count;
}

// Measures the tree that `lay` writes, of `count` patches, over `runs` alternating runs; with
// `window_binary`, the window's build of it as well; with `extras`, the check against a firmware
// dump and as JSON too.
template <class Lay>
Figures Measure(const std::string& name, int count, Lay&& lay, const std::string& work, int runs,
                const char* window_binary, bool extras = false) {
  const std::string tree = work + "/" + name;
  std::vector<std::string> patches = lay(tree);
  // The merge order: the staging folder's listing order of the flattened names.
  std::sort(patches.begin(), patches.end(), [](const std::string& a, const std::string& b) {
    return sheaf::ListingBefore(fs::path(a).filename().string(), fs::path(b).filename().string());
  });

  const std::string program = work + "/" + name + "-program";
  fs::create_directory(program);
  const std::string cli = program + "/sheafwright-cli";
  fs::copy_file(g_cli, cli);
  const std::vector<std::string> merge = {cli, tree};
  const std::vector<std::string> check = {cli, "--check", tree};
  const std::string check_out = program + "/check.txt";
  const std::string extra_out = program + "/check-extra.txt";
  const std::string dump = program + "/firmware.bin";
  const std::vector<std::string> check_firmware = {cli, "--check", "--firmware", dump, tree};
  const std::vector<std::string> check_json = {cli, "--check", "--json", tree};
  const std::vector<std::string> writes = {cli, "--writes", tree};
  if (extras) WriteDump(dump, kDumpBytes, 1);
  // Overlaps found end the check with status 3.
  constexpr int kConflicts = 3;
  std::vector<std::string> cat = {"/bin/cat"};
  cat.insert(cat.end(), patches.begin(), patches.end());
  const std::string cat_out = program + "/cat.vkp";

  std::vector<std::string> window;
  if (window_binary != nullptr) {
    window = {program + "/window_bench", tree};
    fs::copy_file(window_binary, window[0]);
  }

  Spawn(merge, program, "/dev/null");
  Spawn(cat, tree, cat_out);
  if (!window.empty()) Spawn(window, program, "/dev/null");
  std::vector<Run> cli_runs, cat_runs, check_runs, firmware_runs, json_runs, writes_runs;
  std::map<std::string, std::vector<double>> window_runs;
  for (int i = 0; i < runs; ++i) {
    // Each run starts with nothing of the one before it still being written out: the check
    // of "large" leaves hundreds of megabytes of report behind.
    ::sync();
    cli_runs.push_back(Spawn(merge, program, "/dev/null"));
    ::sync();
    cat_runs.push_back(Spawn(cat, tree, cat_out));
    ::sync();
    check_runs.push_back(Spawn(check, program, check_out, kConflicts));
    if (extras) {
      ::sync();
      firmware_runs.push_back(Spawn(check_firmware, program, extra_out, kConflicts));
      ::sync();
      json_runs.push_back(Spawn(check_json, program, extra_out, kConflicts));
      ::sync();
      writes_runs.push_back(Spawn(writes, program, extra_out));
    }
    if (!window.empty()) RunWindow(window, program, window_runs);
  }

  Figures figures{};
  figures.cli = Median(cli_runs, &Run::seconds);
  figures.cat = Median(cat_runs, &Run::seconds);
  figures.cli_cpu = Median(cli_runs, &Run::cpu_seconds);
  figures.cat_cpu = Median(cat_runs, &Run::cpu_seconds);
  figures.peak_kib = Median(cli_runs, &Run::peak_kib);
  figures.merged_bytes = fs::file_size(program + "/VadaZidid (" + std::to_string(count) + ").vkp");
  figures.check = Median(check_runs, &Run::seconds);
  figures.check_peak_kib = Median(check_runs, &Run::peak_kib);
  figures.check_summary = LastLine(check_out);
  if (extras) {
    figures.check_firmware = Median(firmware_runs, &Run::seconds);
    figures.check_firmware_peak_kib = Median(firmware_runs, &Run::peak_kib);
    figures.check_json = Median(json_runs, &Run::seconds);
    figures.writes = Median(writes_runs, &Run::seconds);
    figures.writes_peak_kib = Median(writes_runs, &Run::peak_kib);
  }

  std::printf("%s: sheafwright-cli %.3f s, cpu %.3f s (median of %d: %s)\n", name.c_str(),
              figures.cli, figures.cli_cpu, runs, Seconds(cli_runs).c_str());
  std::printf("%s: cat %.3f s, cpu %.3f s (median of %d: %s)\n", name.c_str(), figures.cat,
              figures.cat_cpu, runs, Seconds(cat_runs).c_str());
  // What durability adds to the build: the same bytes written with and without the flushes.
  std::vector<double> plain, flushed;
  // The file the first timed write replaces, as a build replaces the one before it.
  WriteSeconds(program, figures.merged_bytes, false);
  for (int i = 0; i < runs; ++i) {
    ::sync();
    plain.push_back(WriteSeconds(program, figures.merged_bytes, false));
    ::sync();
    flushed.push_back(WriteSeconds(program, figures.merged_bytes, true));
  }
  fs::remove(program + "/flush-probe");
  std::sort(plain.begin(), plain.end());
  std::sort(flushed.begin(), flushed.end());
  figures.flush = flushed[flushed.size() / 2] - plain[plain.size() / 2];
  std::printf("%s: flushing the merged file and its folder %.3f s (%.0f%% of the build)\n",
              name.c_str(), figures.flush, 100 * figures.flush / figures.cli);
  std::printf("%s: peak memory of sheafwright-cli %.1f MiB\n", name.c_str(),
              figures.peak_kib / 1024.0);
  figures.calls_per_patch = SystemCallsPerPatch(merge, program, count);
  if (figures.calls_per_patch > 0) {
    std::printf("%s: system calls per patch %.2f (strace -c -f)\n", name.c_str(),
                figures.calls_per_patch);
  }
  std::printf("%s: sheafwright-cli --check %.3f s, peak %.1f MiB (median of %d: %s)\n",
              name.c_str(), figures.check, figures.check_peak_kib / 1024.0, runs,
              Seconds(check_runs).c_str());
  std::printf("%s: check found %s\n", name.c_str(), figures.check_summary.c_str());
  if (extras) {
    std::printf(
        "%s: sheafwright-cli --check --firmware (%llu MiB dump, base 0) %.3f s, peak %.1f MiB "
        "(median of %d: %s)\n",
        name.c_str(), static_cast<unsigned long long>(kDumpBytes >> 20), figures.check_firmware,
        figures.check_firmware_peak_kib / 1024.0, runs, Seconds(firmware_runs).c_str());
    std::printf("%s: sheafwright-cli --check --json %.3f s (median of %d: %s)\n", name.c_str(),
                figures.check_json, runs, Seconds(json_runs).c_str());
    std::printf("%s: sheafwright-cli --writes %.3f s, peak %.1f MiB (median of %d: %s)\n",
                name.c_str(), figures.writes, figures.writes_peak_kib / 1024.0, runs,
                Seconds(writes_runs).c_str());
  }
  figures.window = WindowMedians(name, window_runs);
  std::fflush(stdout);
  fs::remove_all(tree);
  fs::remove_all(program);
  return figures;
}

// The window's build of the tree that `lay` writes against the command line's, alternating over
// `runs`: for a build long enough to see how the window answers meanwhile.
template <class Lay>
Figures MeasureWindow(const std::string& name, Lay&& lay, const std::string& work, int runs) {
  const auto [tree, program, cli] = LayOut(name, lay, work);
  const std::vector<std::string> window = {program + "/window_bench", tree};
  fs::copy_file(SHEAF_WINDOW_BINARY, window[0]);

  Spawn({cli, tree}, program, "/dev/null");
  std::vector<Run> cli_runs;
  std::map<std::string, std::vector<double>> window_runs;
  for (int i = 0; i < runs; ++i) {
    ::sync();
    cli_runs.push_back(Spawn({cli, tree}, program, "/dev/null"));
    RunWindow(window, program, window_runs);
  }
  Figures figures{};
  figures.cli = Median(cli_runs, &Run::seconds);
  for (const fs::directory_entry& entry : fs::directory_iterator(program)) {
    if (entry.path().extension() == ".vkp") figures.merged_bytes = entry.file_size();
  }
  std::printf("%s: sheafwright-cli %.3f s (median of %d: %s)\n", name.c_str(), figures.cli, runs,
              Seconds(cli_runs).c_str());
  figures.window = WindowMedians(name, window_runs);
  std::fflush(stdout);
  fs::remove_all(tree);
  fs::remove_all(program);
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t seed = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1;
  if (argc > 2) g_cli = fs::absolute(argv[2]).string();
  char work_template[] = "/tmp/sheafwright-bench-XXXXXX";
  if (::mkdtemp(work_template) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string work = work_template;
  int status = 0;
  try {
    // The window looks for a runtime folder; one in the work folder keeps it quiet.
    const std::string runtime = work + "/runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    const auto tree_of = [seed](const TreeShape& shape) {
      return [seed, shape](const std::string& root) {
        return sheaf::bench::WritePatchTree(root, shape, seed);
      };
    };
    const Figures many =
        Measure("many", sheaf::bench::kManyShape.patches, tree_of(sheaf::bench::kManyShape), work,
                kRuns, SHEAF_WINDOW_BINARY, true);
    const Figures large = Measure("large", sheaf::bench::kLargeShape.patches,
                                  tree_of(sheaf::bench::kLargeShape), work, kRuns, nullptr);
    // The format's richer lines, with next to no findings: the reading's own cost.
    const Figures rich = Measure(
        "rich", sheaf::bench::kManyShape.patches,
        [seed](const std::string& root) {
          return sheaf::bench::WritePatchTree(root, sheaf::bench::kManyShape, seed,
                                              sheaf::bench::RichPatchText);
        },
        work, kRuns, nullptr);
    // Peak memory is the figure here, and one run of 500 MB says it.
    const Figures blank = Measure(
        "blank", 1, [](const std::string& root) { return WriteBlankPatch(root, kBlankBytes); },
        work, 1, nullptr);
    const Figures long_line = Measure(
        "long", 1, [](const std::string& root) { return WriteLongLinePatch(root, kLongLineBytes); },
        work, kRuns, SHEAF_WINDOW_BINARY);
    const Figures small = MeasureWindow("small", tree_of(sheaf::bench::kSmallShape), work, kRuns);
    // A phone model's folder as users keep it, and a whole collection of them.
    const auto real_of = [seed](int scale) {
      return [seed, scale](const std::string& root) {
        return sheaf::bench::WriteRealShapedTree(root, scale, seed);
      };
    };
    const Figures real = MeasureWindow("real", real_of(1), work, kRuns);
    const Figures real15 = MeasureWindow("real15", real_of(15), work, kRuns);
    // The check alone, once each: its memory must not grow with a line, and only by the
    // allowance with the byte ranges and their findings.
    MeasureCheckPeak(
        "zeros", [](const std::string& root) { return WriteZeroPatch(root, kZeroBytes); }, 0, work);
    MeasureCheckPeak(
        "ranges",
        [](const std::string& root) { return WriteRangesPatch(root, kManyRanges, false); },
        kManyRanges, work);
    MeasureCheckPeak(
        "one-address",
        [](const std::string& root) { return WriteRangesPatch(root, kOneAddressWrites, true); },
        kOneAddressWrites, work);
    for (const auto& [name, f] :
         {std::pair{"many", many}, std::pair{"large", large}, std::pair{"rich", rich},
          std::pair{"blank", blank}, std::pair{"long", long_line}}) {
      std::printf(
          "%s: cli/cat = %.2f (%.2f without the flushes), peak = %ld MiB (merged file %llu MiB), "
          "flush %.3f s\n",
          name, f.cli / f.cat, (f.cli - f.flush) / f.cat, (f.peak_kib + 1023) / 1024,
          static_cast<unsigned long long>((f.merged_bytes + (1 << 20) - 1) >> 20), f.flush);
      std::printf("%s: check/merge = %.2f (target 1), check peak = %ld MiB\n", name,
                  f.check / f.cli, (f.check_peak_kib + 1023) / 1024);
    }
    std::printf(
        "many: check --firmware/merge = %.2f (target 1.2), check --json/merge = %.2f, "
        "--writes/check = %.2f (target 1)\n",
        many.check_firmware / many.cli, many.check_json / many.cli, many.writes / many.check);
    const auto mib = [](double bytes) { return bytes / (1 << 20); };
    for (const auto& [name, f, limit] :
         {std::tuple{"many", many, 1.25}, std::tuple{"long", long_line, 3.0}}) {
      std::printf(
          "%s: window build/cli = %.2f (target %.3g) to the box, %.2f with the findings window "
          "drawn%s\n",
          name, f.window.at("boxed") / f.cli, limit, f.window.at("build") / f.cli,
          f.window.at("findings") > 0 ? "" : " (none opened)");
      std::printf("%s: window peak %.0f MiB (target %.0f: 5 x merged file + 64 MiB)\n", name,
                  f.window.at("peak_kib") / 1024, 5 * mib(double(f.merged_bytes)) + 64);
      std::printf("%s: window type %.1f ms, Enter %.1f ms, Ctrl+Z %.1f ms (target 50 each)\n", name,
                  1000 * f.window.at("type"), 1000 * f.window.at("enter"),
                  1000 * f.window.at("undo"));
      std::printf(
          "%s: window Ctrl+A Ctrl+C %.3f s (target 1), scroll arrow %.1f ms (target 100), "
          "exit %.1f ms\n",
          name, f.window.at("copy_all"), 1000 * f.window.at("scroll"), 1000 * f.window.at("exit"));
    }
    for (const auto& [name, f] :
         {std::pair{"many", many}, std::pair{"long", long_line}, std::pair{"small", small}}) {
      std::printf(
          "%s: window repaint max %.0f ms (target 100), %.0f ms while building; box %.3f s after "
          "the build's end, the lists filled alone in %.3f s\n",
          name, 1000 * f.window.at("repaint_max"), 1000 * f.window.at("repaint_max_building"),
          f.window.at("finish"), f.window.at("fill"));
    }
    std::printf("small: window build/cli = %.2f to the box\n",
                small.window.at("boxed") / small.cli);
    for (const auto& [name, f] : {std::pair{"real", real}, std::pair{"real15", real15}}) {
      std::printf(
          "%s: window repaint max %.0f ms (target 100); box/cli = %.2f (target 1.25), findings "
          "window drawn/cli = %.2f (target 1.5)%s; peak %.0f MiB (target %.0f: 3 x merged file "
          "+ 64 MiB)\n",
          name, 1000 * f.window.at("repaint_max"), f.window.at("boxed") / f.cli,
          f.window.at("build") / f.cli, f.window.at("findings") > 0 ? "" : " (none opened)",
          f.window.at("peak_kib") / 1024, 3 * mib(double(f.merged_bytes)) + 64);
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "merge_bench: %s\n", failure.what());
    status = 1;
  }
  fs::remove_all(work);
  return status;
}
