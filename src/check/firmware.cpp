#include "check/firmware.h"

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "check/sort_keys.h"
#include "disk/io_failure.h"
#include "patch/hex_number.h"

namespace sheaf {

namespace {

// What the dump is read in: a fixed piece, whatever its size.
constexpr size_t kReadPiece = size_t(1) << 20;

// A run of a line's old bytes that no earlier line wrote: the only bytes of it the dump speaks
// for.
struct Unwritten {
  uint32_t first;
  uint32_t last;
  uint32_t range;
};

// The runs of every line with old bytes. Those within the bytes their lines write are disjoint,
// as only the first line over a byte has it unwritten, and are by first address in `written`.
// Those that reach into old bytes past what their line writes, which leaves them unwritten for
// a later line too, may share bytes with any: few, they are in `past`, by first address and
// then feed order.
struct Runs {
  LargeVector<Unwritten> written;
  std::vector<Unwritten> past;
};

bool ByPlace(const Unwritten& x, const Unwritten& y) {
  return std::tie(x.first, x.range) < std::tie(y.first, y.range);
}

// Each line's old bytes less where the sweep met it as the later one.
Runs UnwrittenRuns(const Meetings& found) {
  const RangeTable& ranges = found.ranges;
  // The meetings of lines with old bytes by their later line, each line's by address.
  // Each list is counted before it is made: growing one by the million copies it over and
  // faults in its pages twice.
  const auto with_old = [&](size_t i) { return ranges[found.met[i].later].has_old != 0; };
  size_t count = 0;
  for (size_t i = 0; i < found.met.size(); ++i) count += with_old(i);
  LargeVector<size_t> met;
  met.reserve(count);
  for (size_t i = 0; i < found.met.size(); ++i) {
    if (with_old(i)) met.push_back(i);
  }
  std::stable_sort(met.begin(), met.end(), [&found](size_t x, size_t y) {
    return found.met[x].later < found.met[y].later;
  });
  // A line's meetings cut its range in one run more at most.
  for (uint32_t r = 0; r < ranges.size(); ++r) count += ranges[r].has_old;
  Runs runs;
  runs.written.reserve(count);
  const auto add = [&](uint64_t first, uint32_t last, uint32_t range) {
    const Unwritten run{static_cast<uint32_t>(first), last, range};
    if (last > ranges[range].last) {
      runs.past.push_back(run);
    } else {
      runs.written.push_back(run);
    }
  };
  size_t next = 0;
  for (uint32_t r = 0; r < ranges.size(); ++r) {
    if (!ranges[r].has_old) continue;
    uint64_t from = ranges[r].first;
    for (; next < met.size() && found.met[met[next]].later == r; ++next) {
      const RangeMeeting& m = found.met[met[next]];
      if (m.first > from) add(from, m.first - 1, r);
      from = uint64_t(m.last) + 1;
    }
    if (from <= ranges.OldLast(r)) add(from, ranges.OldLast(r), r);
  }
  std::sort(runs.written.begin(), runs.written.end(),
            [](const Unwritten& x, const Unwritten& y) { return x.first < y.first; });
  std::sort(runs.past.begin(), runs.past.end(), ByPlace);
  return runs;
}

// Raised where a comparison honours a request to stop; goes no further than CompareFirmware.
struct Stopped {};

// The dump as the comparison reads it, stopped before a piece and told of each.
class WatchedDump : public File {
 public:
  WatchedDump(File& dump, std::stop_token stop, const FirmwareProgressFunction& progress,
              uint64_t most)
      : dump_(dump), stop_(std::move(stop)), progress_(progress), shown_{0, most} {}

  IoStatus Read(char* buffer, size_t capacity, size_t& got) override {
    if (stop_.stop_requested()) throw Stopped{};
    const IoStatus code = dump_.Read(buffer, capacity, got);
    shown_.read += got;
    if (progress_ && code == IoError::kNone) progress_(shown_);
    return code;
  }
  IoStatus Write(const char* data, size_t size) override { return dump_.Write(data, size); }
  IoStatus Truncate(uint64_t size) override { return dump_.Truncate(size); }
  IoStatus Sync() override { return dump_.Sync(); }
  IoStatus Size(uint64_t& size) override { return dump_.Size(size); }
  IoStatus Close() override { return dump_.Close(); }

 private:
  File& dump_;
  std::stop_token stop_;
  const FirmwareProgressFunction& progress_;
  FirmwareProgress shown_;
};

// A run found to differ, with the dump's bytes at `held_at` of what was held.
struct Differing {
  Unwritten run;
  size_t held_at;
};

// The runs found to differ, each list in the order of its runs.
struct Differences {
  LargeVector<Differing> written;
  std::vector<Differing> past;
};

// Reads the dump from its start until it ends or reaches `needed` bytes, holding each run at
// or above the base against it. Returns how many bytes were read, and sets `ended` when a read
// found the end.
uint64_t ReadDump(File& file, const std::string& path, uint32_t base, uint64_t needed,
                  const RangeTable& ranges, const Runs& runs, Differences& differing,
                  std::string& held, bool& ended) {
  const auto buffer = std::make_unique_for_overwrite<char[]>(kReadPiece);
  const auto from_base = [base](const auto& list) {
    return std::lower_bound(list.begin(), list.end(), base,
                            [](const Unwritten& u, uint32_t at) { return u.first < at; });
  };
  auto run = from_base(runs.written);
  size_t run_at = held.size();  // where the dump's bytes of the run at hand begin
  bool differs = false;
  // The runs past what their lines write may share bytes, so each gathers its own as the reads
  // pass it; `open` are those begun and not yet whole.
  std::vector<std::string> gathered(runs.past.size());
  auto next_past = static_cast<size_t>(from_base(runs.past) - runs.past.begin());
  std::vector<size_t> open;
  uint64_t at = 0;  // the dump's offset of buffer[0]
  ended = false;
  while (at < needed) {
    size_t got = 0;
    ThrowIfFailed(file.Read(buffer.get(), kReadPiece, got), path);
    // A short read is not the end: only one that finds nothing is.
    if (got == 0) {
      ended = true;
      break;
    }
    const uint64_t end = at + got;
    for (; run != runs.written.end() && run->first - base < end; ++run) {
      const uint64_t from = std::max<uint64_t>(run->first - base, at);
      const uint64_t past = std::min<uint64_t>(uint64_t(run->last) - base + 1, end);
      const std::string_view dump(buffer.get() + (from - at), past - from);
      differs |= dump != ranges.Expected(run->range, static_cast<uint32_t>(from + base),
                                         static_cast<uint32_t>(past - 1 + base));
      held.append(dump);
      if (uint64_t(run->last) - base + 1 > end) break;  // it goes on in the next read
      if (differs) {
        differing.written.push_back({*run, run_at});
      } else {
        held.resize(run_at);
      }
      run_at = held.size();
      differs = false;
    }
    for (; next_past < runs.past.size() && runs.past[next_past].first - base < end; ++next_past) {
      open.push_back(next_past);
    }
    std::erase_if(open, [&](size_t i) {
      const Unwritten& u = runs.past[i];
      const uint64_t from = std::max<uint64_t>(u.first - base, at);
      const uint64_t past = std::min<uint64_t>(uint64_t(u.last) - base + 1, end);
      gathered[i].append(buffer.get() + (from - at), past - from);
      return past == uint64_t(u.last) - base + 1;
    });
    at = end;
  }
  held.resize(run_at);
  for (size_t i = 0; i < runs.past.size(); ++i) {
    const Unwritten& u = runs.past[i];
    // One the dump ends within, or below the base, was not gathered whole.
    if (gathered[i].size() != u.last - u.first + size_t(1) ||
        gathered[i] == ranges.Expected(u.range, u.first, u.last)) {
      continue;
    }
    differing.past.push_back({u, held.size()});
    held.append(gathered[i]);
  }
  return at;
}

}  // namespace

std::optional<uint32_t> ParseFirmwareBase(std::string_view text) { return ParseHexNumber(text); }

FirmwareReport CompareFirmware(const CheckReport& report, Disk& disk, const FirmwareDump& dump) {
  return *CompareFirmware(report, disk, dump, {}, nullptr);
}

std::optional<FirmwareReport> CompareFirmware(const CheckReport& report, Disk& disk,
                                              const FirmwareDump& dump, std::stop_token stop,
                                              const FirmwareProgressFunction& progress) {
  FirmwareReport result;
  result.base = dump.base;
  result.ranges = report.overlaps.meetings();
  static const Meetings kNone;
  const Meetings& found = result.ranges ? *result.ranges : kNone;
  const RangeTable& ranges = found.ranges;
  const uint32_t base = dump.base;

  // Past the last byte a line at or above the base writes or expects: the dump beyond it says
  // nothing.
  uint64_t needed = 0;
  for (uint32_t r = 0; r < ranges.size(); ++r) {
    if (ranges[r].first >= base) needed = std::max(needed, uint64_t(ranges.OldLast(r)) - base + 1);
  }
  const Runs runs = UnwrittenRuns(found);
  Differences differing;
  auto held = std::make_shared<std::string>();
  std::unique_ptr<File> file;
  ThrowIfFailed(disk.Open(dump.path, OpenMode::kRead, file), dump.path);
  // The dump's end from its size, as what is read stops where the lines stop.
  uint64_t told = 0;
  ThrowIfFailed(file->Size(told), dump.path);
  WatchedDump watched(*file, std::move(stop), progress, needed);
  bool ended = false;
  uint64_t size = 0;
  try {
    size = ReadDump(watched, dump.path, base, needed, ranges, runs, differing, *held, ended);
  } catch (const Stopped&) {
    return std::nullopt;
  }
  ThrowIfFailed(file->Close(), dump.path);
  // Where the reads disagree with the size told, as of a dump changed meanwhile or a file
  // system that tells none, what they found has the last word.
  result.end = std::min(base + (ended ? size : std::max(size, told)), kAddressSpace);

  const auto outside = [&](uint32_t r) {
    return ranges[r].first < base || uint64_t(ranges.OldLast(r)) - base >= size;
  };
  std::vector<bool> unfit(report.patches.size());
  // By first address over place, the place in feed order breaking ties.
  size_t outside_count = 0;
  for (uint32_t r = 0; r < ranges.size(); ++r) outside_count += outside(r);
  Keys out;
  out.reserve(outside_count);
  for (uint32_t r = 0; r < ranges.size(); ++r) {
    if (outside(r)) out.push_back(uint64_t(ranges[r].first) << 32 | r);
  }
  SortByHighHalf(out);
  result.outside.reserve(out.size());
  for (const uint64_t key : out) {
    const auto r = static_cast<uint32_t>(key);
    result.outside.push_back({ranges.Line(r), ranges[r].first, ranges.OldLast(r)});
    unfit[ranges[r].patch] = true;
  }
  result.differs.reserve(differing.written.size() + differing.past.size());
  // Both lists merged by first address, then feed order.
  auto past = differing.past.begin();
  for (auto written = differing.written.begin();
       written != differing.written.end() || past != differing.past.end();) {
    const bool take_past = written == differing.written.end() ||
                           (past != differing.past.end() && ByPlace(past->run, written->run));
    const Differing& d = take_past ? *past++ : *written++;
    if (outside(d.run.range)) continue;
    result.differs.push_back(
        {ranges.Line(d.run.range), d.run.first, d.run.last,
         ranges.Expected(d.run.range, d.run.first, d.run.last),
         std::string_view(held->data() + d.held_at, d.run.last - d.run.first + size_t(1))});
    unfit[ranges[d.run.range].patch] = true;
  }
  result.patches_fitting = static_cast<uint64_t>(std::count(unfit.begin(), unfit.end(), false));
  result.held = std::move(held);
  return result;
}

}  // namespace sheaf
