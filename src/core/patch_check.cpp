#include "patch_check.h"

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <map>
#include <queue>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "read_ahead.h"
#include "text_lines.h"

namespace sheaf {

uint64_t CheckReport::Count(LineKind kind) const {
  uint64_t count = 0;
  for (const PatchSummary& patch : patches) count += patch.lines[static_cast<size_t>(kind)];
  return count;
}

std::string_view CheckReport::Expected(const OldBytesMismatch& mismatch) const {
  return std::string_view(mismatch_bytes.data(), mismatch_bytes.size())
      .substr(mismatch.bytes_at, mismatch.last - mismatch.first + 1ull);
}

std::string_view CheckReport::Written(const OldBytesMismatch& mismatch) const {
  const uint64_t size = mismatch.last - mismatch.first + 1ull;
  return std::string_view(mismatch_bytes.data(), mismatch_bytes.size())
      .substr(mismatch.bytes_at + size, size);
}

void ParsedPatch::Begin(std::string_view name) {
  summary_ = {std::string(name), {}, 0};
  reader_ = PatchLineReader();
  ForgetRanges();
  kept_.clear();
  line_size_ = 0;
  malformed_.clear();
  not_understood_.clear();
}

void ParsedPatch::ForgetRanges() {
  data_.clear();
  bytes_.clear();
}

void ParsedPatch::AddLine(std::string_view line) { Note(reader_.Read(line), line, line.size()); }

void ParsedPatch::AddPiece(std::string_view piece) {
  reader_.Take(piece);
  if (kept_.size() < kLineTextKept) kept_.append(piece.substr(0, kLineTextKept - kept_.size()));
  line_size_ += piece.size();
}

void ParsedPatch::EndLine() {
  Note(reader_.End(), kept_, line_size_);
  kept_.clear();
  line_size_ = 0;
}

// A line read: `kept` holds its first kLineTextKept bytes or all of it, which is `size` long.
void ParsedPatch::Note(const PatchLine& parsed, std::string_view kept, uint64_t size) {
  const uint64_t seen = ++summary_.lines[static_cast<size_t>(parsed.kind)];
  const uint64_t at = reader_.LinesRead();
  if (parsed.kind == LineKind::kData) {
    // The reader keeps the last byte within 32 bits.
    const auto last = static_cast<uint32_t>(parsed.address + (parsed.new_bytes.size() - 1));
    data_.push_back({parsed.address, last, at, bytes_.size(), !parsed.old_bytes.empty()});
    bytes_.append(parsed.new_bytes).append(parsed.old_bytes);
  } else if ((parsed.kind == LineKind::kMalformed || parsed.kind == LineKind::kNotUnderstood) &&
             seen <= kLinesListed) {
    auto& listed = parsed.kind == LineKind::kMalformed ? malformed_ : not_understood_;
    // The patch's place is set when it is added.
    listed.push_back(
        {{0, at}, parsed.malformation, std::string(kept.substr(0, kLineTextKept)), size});
  }
}

void ParsedPatch::End() { summary_.open_comment_line = reader_.OpenCommentLine(); }

void ParsedPatch::Parse(std::string_view name, std::string_view bytes) {
  Begin(name);
  TextLines lines(bytes);
  for (std::string_view line; lines.Next(line);) AddLine(line);
  End();
}

void PatchChecker::AddPatch(std::string_view name, std::string_view bytes) {
  EndPatch();
  current_.Parse(name, bytes);
  Add(current_);
}

void PatchChecker::BeginPatch(std::string_view name) {
  EndPatch();
  current_.Begin(name);
  in_patch_ = true;
}

void PatchChecker::AddLine(std::string_view line) {
  current_.AddLine(line);
  TakeRanges();
}

void PatchChecker::AddPiece(std::string_view piece) { current_.AddPiece(piece); }

void PatchChecker::EndLine() {
  current_.EndLine();
  TakeRanges();
}

void PatchChecker::TakeRanges() {
  // Few enough that the patch's own list stays small, many enough that moving them costs little.
  constexpr size_t kRangesHeld = 4096;
  constexpr size_t kBytesHeld = size_t(1) << 16;
  if (current_.data_.size() < kRangesHeld && current_.bytes_.size() < kBytesHeld) return;
  AddRanges(current_, static_cast<uint32_t>(report_.patches.size()));
  current_.ForgetRanges();
}

void PatchChecker::EndPatch() {
  if (!in_patch_) return;
  in_patch_ = false;
  current_.End();
  Add(current_);
}

void PatchChecker::AddRanges(const ParsedPatch& patch, uint32_t index) {
  // Mapped large from the start: growing through smaller blocks would fault in each of their
  // pages, and a fault costs more than the bytes it brings.
  ranges_.Reserve(kLargeBlock / sizeof(Range));
  bytes_.Reserve(kLargeBlock);
  const uint64_t base = bytes_.size();
  for (const ParsedPatch::Data& d : patch.data_) {
    const uint64_t bytes_at = base + d.bytes_at;
    const bool wide = d.line >= wide_from_ || bytes_at >= wide_from_;
    if (wide) wide_.emplace(static_cast<uint32_t>(ranges_.size()), Wide{d.line, bytes_at});
    ranges_.Add({d.first, d.last, index, d.has_old, wide ? kWide : static_cast<uint32_t>(d.line),
                 wide ? kWide : static_cast<uint32_t>(bytes_at)});
  }
  bytes_.Append(patch.bytes_.data(), patch.bytes_.size());
}

void PatchChecker::Add(const ParsedPatch& patch) {
  const auto index = static_cast<uint32_t>(report_.patches.size());
  AddRanges(patch, index);
  report_.patches.push_back(patch.summary_);
  for (const auto& [from, to] : {std::pair{&patch.malformed_, &report_.malformed},
                                 std::pair{&patch.not_understood_, &report_.not_understood}}) {
    for (const LineFinding& finding : *from) {
      to->push_back(finding);
      to->back().at.patch = index;
    }
  }
}

namespace {

using Keys = std::vector<uint64_t, LargeAllocator<uint64_t>>;

constexpr uint64_t kAddressEnd = uint64_t(1) << 32;

// Sorts keys by their high 32 bits, keeping the order of keys whose high bits are equal: three
// passes of 11 bits each, where a comparison sort would compare log n times a key.
void SortByHighHalf(Keys& keys) {
  constexpr int kBits = 11;
  constexpr size_t kBuckets = size_t(1) << kBits;
  Keys sorted(keys.size());
  for (int shift = 32; shift < 64; shift += kBits) {
    std::array<size_t, kBuckets> place{};
    for (const uint64_t key : keys) ++place[(key >> shift) & (kBuckets - 1)];
    size_t at = 0;
    for (size_t& first : place) at += std::exchange(first, at);
    for (const uint64_t key : keys) sorted[place[(key >> shift) & (kBuckets - 1)]++] = key;
    keys.swap(sorted);
  }
}

}  // namespace

PatchChecker::Wide PatchChecker::Where(uint32_t range) const {
  const Range& r = ranges_[range];
  return r.line == kWide ? wide_.at(range) : Wide{r.line, r.bytes_at};
}

// Where a later range meets an earlier one: `end` is one past the last byte, and may be 2^32.
void PatchChecker::Meet(Found& found, uint32_t earlier, uint32_t later, uint64_t first,
                        uint64_t end) const {
  if (first >= end) return;
  const Range& a = ranges_[earlier];
  const Range& b = ranges_[later];
  const Wide at_a = Where(earlier);
  const Wide at_b = Where(later);
  const Overwrite overwrite{{a.patch, at_a.line},
                            {b.patch, at_b.line},
                            static_cast<uint32_t>(first),
                            static_cast<uint32_t>(end - 1)};
  (a.patch == b.patch ? found.double_writes : found.overlaps).push_back(overwrite);
  if (!b.has_old) return;
  const size_t length = static_cast<size_t>(end - first);
  const std::string_view written(bytes_.data() + at_a.bytes_at + (first - a.first), length);
  const uint64_t b_size = uint64_t(b.last) - b.first + 1;
  const std::string_view expected(bytes_.data() + at_b.bytes_at + b_size + (first - b.first),
                                  length);
  if (written != expected) {
    found.mismatches.push_back({overwrite.earlier, overwrite.later, overwrite.first, overwrite.last,
                                found.mismatch_bytes.size()});
    found.mismatch_bytes.Append(expected.data(), expected.size());
    found.mismatch_bytes.Append(written.data(), written.size());
  }
}

// One pass over the addresses, from range start to range end. The ranges over the bytes between
// two such points, in feed order, are held with where the run of each next to the following
// one began: each such pair is a later write over an earlier one, and a pair only forms or
// parts where a range starts or ends, so the work is O(n log n) and the findings O(n).
void PatchChecker::SweepPart(std::span<const uint64_t> lead, std::span<const uint64_t> keys,
                             uint64_t lo, uint64_t hi, Found& found) const {
  const auto key = [&](size_t i) { return i < lead.size() ? lead[i] : keys[i - lead.size()]; };
  const size_t count = lead.size() + keys.size();
  const auto piece = [&](uint32_t earlier, uint32_t later, uint64_t first, uint64_t end) {
    if (first >= end) return;
    if (end == hi && hi != kAddressEnd) {
      found.edges.push_back({earlier, later, first});
    } else if (first == lo && lo != 0) {
      found.edges.push_back({earlier, later, end});
    } else {
      Meet(found, earlier, later, first, end);
    }
  };
  std::map<uint32_t, uint64_t> active;  // range -> where its run with the next one began
  using End = std::pair<uint64_t, uint32_t>;
  std::priority_queue<End, std::vector<End>, std::greater<End>> ends;
  size_t next = 0;
  while (next < count || !ends.empty()) {
    uint64_t at = ends.empty() ? UINT64_MAX : ends.top().first;
    if (next < count) at = std::min(at, key(next) >> 32);
    for (; !ends.empty() && ends.top().first == at; ends.pop()) {
      const auto range = active.find(ends.top().second);
      if (const auto after = std::next(range); after != active.end()) {
        piece(range->first, after->first, range->second, at);
      }
      if (range != active.begin()) {
        const auto before = std::prev(range);
        piece(before->first, range->first, before->second, at);
        before->second = at;
      }
      active.erase(range);
    }
    for (; next < count && key(next) >> 32 == at; ++next) {
      const auto index = static_cast<uint32_t>(key(next));
      const auto range = active.emplace(index, at).first;
      ends.emplace(std::min<uint64_t>(uint64_t(ranges_[index].last) + 1, hi), index);
      if (range != active.begin()) {
        const auto before = std::prev(range);
        if (const auto after = std::next(range); after != active.end()) {
          piece(before->first, after->first, before->second, at);
        }
        before->second = at;
      }
    }
  }
}

void PatchChecker::Join(Found& low, Found& high, uint64_t split) const {
  // A pair is next to each other on both sides of the split only in one run: what was cut there
  // is met again whole.
  std::unordered_map<uint64_t, size_t> from_split;  // pair -> its edge in `high`
  for (size_t i = 0; i < high.edges.size(); ++i) {
    from_split.emplace(uint64_t(high.edges[i].earlier) << 32 | high.edges[i].later, i);
  }
  std::vector<bool> joined(high.edges.size());
  for (const Found::Edge& edge : low.edges) {
    uint64_t end = split;
    if (const auto other = from_split.find(uint64_t(edge.earlier) << 32 | edge.later);
        other != from_split.end()) {
      end = high.edges[other->second].bound;
      joined[other->second] = true;
    }
    Meet(low, edge.earlier, edge.later, edge.bound, end);
  }
  for (size_t i = 0; i < high.edges.size(); ++i) {
    if (!joined[i])
      Meet(low, high.edges[i].earlier, high.edges[i].later, split, high.edges[i].bound);
  }
  const uint64_t shift = low.mismatch_bytes.size();
  low.mismatch_bytes.Append(high.mismatch_bytes.data(), high.mismatch_bytes.size());
  for (OldBytesMismatch mismatch : high.mismatches) {
    mismatch.bytes_at += shift;
    low.mismatches.push_back(mismatch);
  }
  low.overlaps.insert(low.overlaps.end(), high.overlaps.begin(), high.overlaps.end());
  low.double_writes.insert(low.double_writes.end(), high.double_writes.begin(),
                           high.double_writes.end());
}

// The address space is swept in two parts, below and from the middle range's start, on two
// threads where there are two cores and enough ranges.
void PatchChecker::Sweep() {
  const size_t n = ranges_.size();
  // Each range as its first address over its index, sorted: by address, then in feed order.
  Keys starts(n);
  for (size_t i = 0; i < n; ++i) starts[i] = uint64_t(ranges_[i].first) << 32 | i;
  SortByHighHalf(starts);
  // Room for a finding per range, which touches no memory until used: growing by copying would
  // cost more than the sweep itself.
  Found low;
  low.overlaps.reserve(n);
  low.mismatches.reserve(n);
  const uint64_t split = n < 2 ? 0 : starts[n / 2] >> 32;
  if (split == 0) {
    SweepPart({}, starts, 0, kAddressEnd, low);
  } else {
    const size_t below = static_cast<size_t>(
        std::lower_bound(starts.begin(), starts.end(), split << 32) - starts.begin());
    // The ranges that begin below the split and go on past it begin the upper part there, in
    // feed order.
    Keys lead;
    for (size_t i = 0; i < below; ++i) {
      const auto index = static_cast<uint32_t>(starts[i]);
      if (ranges_[index].last >= split) lead.push_back(index);
    }
    std::sort(lead.begin(), lead.end());
    for (uint64_t& key : lead) key |= split << 32;
    Found high;
    high.overlaps.reserve(n - below + lead.size());
    high.mismatches.reserve(n - below + lead.size());
    std::exception_ptr failures[2];
    const auto sweep = [&](size_t part) {
      try {
        if (part == 0) {
          SweepPart({}, std::span(starts).first(below), 0, split, low);
        } else {
          SweepPart(lead, std::span(starts).subspan(below), split, kAddressEnd, high);
        }
      } catch (...) {
        failures[part] = std::current_exception();
      }
    };
    constexpr size_t kLongSweep = 100000;
    if (n >= kLongSweep) {
      OnTwoThreads(2, sweep);
    } else {
      sweep(0);
      sweep(1);
    }
    for (const std::exception_ptr& failure : failures) {
      if (failure) std::rethrow_exception(failure);
    }
    Join(low, high, split);
  }
  report_.overlaps = std::move(low.overlaps);
  report_.double_writes = std::move(low.double_writes);
  report_.mismatches = std::move(low.mismatches);
  report_.mismatch_bytes = std::move(low.mismatch_bytes);
}

CheckReport PatchChecker::Finish() {
  EndPatch();
  Sweep();
  const auto by_place = [](const auto& x, const auto& y) {
    return std::tie(x.first, x.earlier, x.later) < std::tie(y.first, y.earlier, y.later);
  };
  const auto sort_list = [this, &by_place](size_t list) {
    if (list == 0) std::sort(report_.overlaps.begin(), report_.overlaps.end(), by_place);
    if (list == 1) std::sort(report_.double_writes.begin(), report_.double_writes.end(), by_place);
    if (list == 2) {
      std::sort(report_.mismatches.begin(), report_.mismatches.end(),
                [](const auto& x, const auto& y) {
                  return std::tie(x.first, x.writer, x.expecter) <
                         std::tie(y.first, y.writer, y.expecter);
                });
    }
  };
  // Long lists are sorted side by side where there are two cores; a thread costs more than
  // sorting a short one.
  constexpr size_t kLongList = 10000;
  if (report_.overlaps.size() + report_.mismatches.size() >= kLongList) {
    OnTwoThreads(3, sort_list);
  } else {
    for (size_t list = 0; list < 3; ++list) sort_list(list);
  }
  CheckReport report = std::move(report_);
  *this = PatchChecker(wide_from_);
  return report;
}

}  // namespace sheaf
