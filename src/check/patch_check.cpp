#include "check/patch_check.h"

#include <algorithm>
#include <bit>
#include <exception>
#include <functional>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "base/read_ahead.h"
#include "check/sort_keys.h"
#include "text/text_lines.h"

namespace sheaf {

uint64_t CheckReport::Count(LineKind kind) const {
  uint64_t count = 0;
  for (const PatchSummary& patch : patches) count += patch.lines[static_cast<size_t>(kind)];
  return count;
}

uint64_t CheckReport::LinesNotRead() const {
  uint64_t count = 0;
  for (size_t kind = 0; kind < kLineKinds; ++kind) {
    if (IsLineFinding(static_cast<LineKind>(kind))) count += Count(static_cast<LineKind>(kind));
  }
  return count;
}

uint64_t CheckReport::OpenComments() const {
  uint64_t count = 0;
  for (const PatchSummary& patch : patches) count += patch.left_open.comment_line != 0;
  return count;
}

uint64_t CheckReport::LeftOn() const {
  uint64_t count = 0;
  for (const PatchSummary& patch : patches) {
    count += patch.left_open.continued_line != 0;
    for (const uint64_t line : patch.left_open.directive_lines) count += line != 0;
  }
  return count;
}

void RangeTable::Add(uint32_t first, uint32_t last, uint32_t patch, bool has_old, uint64_t line,
                     uint64_t bytes_at, uint32_t old_last) {
  // Mapped large from the start: growing through smaller blocks would fault in each of their
  // pages, and a fault costs more than the bytes it brings.
  ranges_.Reserve(kLargeBlock / sizeof(Range));
  const auto index = static_cast<uint32_t>(ranges_.size());
  if (old_last != last) longer_old_.push_back(index);
  const bool wide = line >= wide_from_ || bytes_at >= wide_from_ || old_last != last;
  if (wide) wide_.emplace(index, Wide{line, bytes_at, old_last});
  ranges_.Add({first, last, patch, has_old, wide ? kWide : static_cast<uint32_t>(line),
               wide ? kWide : static_cast<uint32_t>(bytes_at)});
}

void RangeTable::AddBytes(std::string_view bytes) {
  bytes_.Reserve(kLargeBlock);
  bytes_.Append(bytes.data(), bytes.size());
}

RangeTable::Wide RangeTable::Where(uint32_t range) const {
  const Range& r = ranges_[range];
  return r.line == kWide ? wide_.at(range) : Wide{r.line, r.bytes_at, r.last};
}

PatchLineRef RangeTable::Line(uint32_t range) const {
  return {ranges_[range].patch, Where(range).line};
}

uint32_t RangeTable::OldLast(uint32_t range) const { return Where(range).old_last; }

std::string_view RangeTable::Written(uint32_t range, uint32_t first, uint32_t last) const {
  return std::string_view(bytes_.data() + Where(range).bytes_at + (first - ranges_[range].first),
                          last - first + size_t(1));
}

std::string_view RangeTable::Expected(uint32_t range, uint32_t first, uint32_t last) const {
  const Range& r = ranges_[range];
  return std::string_view(
      bytes_.data() + Where(range).bytes_at + (r.last - r.first + size_t(1)) + (first - r.first),
      last - first + size_t(1));
}

template <class T>
FindingList<T>::FindingList(std::shared_ptr<const Meetings> found, uint8_t mask, uint8_t kind)
    : found_(std::move(found)), mask_(mask), kind_(kind) {
  for (size_t i = 0; i < found_->kinds.size(); ++i) size_ += (found_->kinds[i] & mask_) == kind_;
}

template <class T>
size_t FindingList<T>::Next(size_t from) const {
  if (!found_) return 0;
  const size_t count = found_->kinds.size();
  while (from < count && (found_->kinds[from] & mask_) != kind_) ++from;
  return from;
}

template <>
Overwrite FindingList<Overwrite>::Make(size_t at) const {
  const RangeMeeting& m = found_->met[at];
  const RangeTable& ranges = found_->ranges;
  return {ranges.Line(m.earlier), ranges.Line(m.later), m.first,
          std::min(m.last, ranges[m.later].last)};
}

template <>
OldBytesMismatch FindingList<OldBytesMismatch>::Make(size_t at) const {
  const RangeMeeting& m = found_->met[at];
  const RangeTable& ranges = found_->ranges;
  return {ranges.Line(m.earlier),
          ranges.Line(m.later),
          m.first,
          m.last,
          ranges.Expected(m.later, m.first, m.last),
          ranges.Written(m.earlier, m.first, m.last)};
}

template <class T>
bool FindingList<T>::operator==(const FindingList& other) const {
  return size_ == other.size_ && std::equal(begin(), end(), other.begin());
}

template class FindingList<Overwrite>;
template class FindingList<OldBytesMismatch>;

void ParsedPatch::Begin(std::string_view name) {
  summary_ = {std::string(name), {}, {}};
  reader_ = PatchLineReader();
  ForgetRanges();
  kept_.clear();
  line_size_ = 0;
  named_.clear();
  named_size_ = 0;
  malformed_.clear();
  templates_.clear();
  not_understood_.clear();
}

void ParsedPatch::ForgetRanges() {
  data_.clear();
  bytes_.clear();
}

// A logical line read, with the text and the length of the line its findings name. Small enough
// to be inlined where whole lines come, by the hundred million.
void ParsedPatch::Note(const PatchLine& parsed, std::string_view named, uint64_t size) {
  // A data line of an empty string writes nothing, and is no byte range.
  if (parsed.kind == LineKind::kData && parsed.new_bytes.empty()) {
    ++summary_.lines[static_cast<size_t>(LineKind::kEmpty)];
    return;
  }
  const uint64_t seen = ++summary_.lines[static_cast<size_t>(parsed.kind)];
  if (parsed.kind == LineKind::kData) {
    if (sink_) {
      sink_(summary_.name, parsed);
      return;
    }
    // The reader keeps the last byte within 32 bits, of the old bytes too.
    const auto last = static_cast<uint32_t>(parsed.address + (parsed.new_bytes.size() - 1));
    const auto old_last = static_cast<uint32_t>(
        parsed.address + (std::max(parsed.new_bytes.size(), parsed.old_bytes.size()) - 1));
    data_.push_back(
        {parsed.address, last, parsed.line, bytes_.size(), old_last, !parsed.old_bytes.empty()});
    bytes_.append(parsed.new_bytes).append(parsed.old_bytes);
  } else if (IsLineFinding(parsed.kind) && seen <= kLinesListed) {
    List(parsed, named, size);
  }
}

void ParsedPatch::List(const PatchLine& parsed, std::string_view named, uint64_t size) {
  auto& listed = parsed.kind == LineKind::kMalformed  ? malformed_
                 : parsed.kind == LineKind::kTemplate ? templates_
                                                      : not_understood_;
  // The patch's place is set when it is added.
  listed.push_back(
      {{0, parsed.line}, parsed.malformation, std::string(named.substr(0, kLineTextKept)), size});
}

void ParsedPatch::Ended(const PatchLine* parsed, std::string_view line, uint64_t size) {
  if (parsed == nullptr) {
    // The logical line goes on: keep this line's text while a finding would name it.
    if (reader_.NamedLine() == reader_.LinesRead()) {
      named_.assign(line.substr(0, kLineTextKept));
      named_size_ = size;
    }
    return;
  }
  if (parsed->line == reader_.LinesRead()) {
    Note(*parsed, line, size);
  } else {
    Note(*parsed, named_, named_size_);
  }
}

void ParsedPatch::AddLine(std::string_view line) { Ended(reader_.Read(line), line, line.size()); }

void ParsedPatch::AddLines(std::string_view lines) {
  TextLines split(lines);
  for (std::string_view line; split.Next(line);) AddLine(line);
}

void ParsedPatch::AddPiece(std::string_view piece) {
  // An empty line comes as one empty piece.
  if (piece.empty()) return;
  reader_.Take(piece);
  if (kept_.size() < kLineTextKept) kept_.append(piece.substr(0, kLineTextKept - kept_.size()));
  line_size_ += piece.size();
}

void ParsedPatch::EndLine() {
  Ended(reader_.End(), kept_, line_size_);
  kept_.clear();
  line_size_ = 0;
}

void ParsedPatch::End() {
  if (const PatchLine* cut = reader_.EndPatch()) Note(*cut, named_, named_size_);
  summary_.left_open = reader_.left_open();
}

void ParsedPatch::Parse(std::string_view name, std::string_view bytes) {
  Begin(name);
  AddLines(bytes);
  End();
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

void PatchChecker::AddLines(std::string_view lines) {
  current_.AddLines(lines);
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
  const uint64_t base = ranges_.BytesSize();
  for (const ParsedPatch::Data& d : patch.data_) {
    ranges_.Add(d.first, d.last, index, d.has_old, d.line, base + d.bytes_at, d.old_last);
  }
  ranges_.AddBytes(patch.bytes_);
}

void PatchChecker::Add(const ParsedPatch& patch) {
  // A patch still being fed ends first, so that it takes the index its ranges taken so far bear.
  EndPatch();
  const auto index = static_cast<uint32_t>(report_.patches.size());
  AddRanges(patch, index);
  report_.patches.push_back(patch.summary_);
  for (const auto& [from, to] : {std::pair{&patch.malformed_, &report_.malformed},
                                 std::pair{&patch.templates_, &report_.templates},
                                 std::pair{&patch.not_understood_, &report_.not_understood}}) {
    for (const LineFinding& finding : *from) {
      to->push_back(finding);
      to->back().at.patch = index;
    }
  }
}

namespace {

// The ranges within a part of the address space that are there at a point, by their place in
// feed order: a set of indices below n in n bits and a few more, with the member next to any
// index found in a few steps.
class IndexSet {
 public:
  static constexpr uint64_t kNone = UINT64_MAX;

  explicit IndexSet(size_t n) {
    size_t count = n;
    do {
      count = (count + 63) / 64;
      levels_.emplace_back(count);
    } while (count > 1);
  }

  void Insert(uint64_t i) {
    for (std::vector<uint64_t>& level : levels_) {
      uint64_t& word = level[i / 64];
      const bool had_any = word != 0;
      word |= uint64_t(1) << (i % 64);
      if (had_any) return;
      i /= 64;
    }
  }

  void Erase(uint64_t i) {
    for (std::vector<uint64_t>& level : levels_) {
      uint64_t& word = level[i / 64];
      word &= ~(uint64_t(1) << (i % 64));
      if (word != 0) return;
      i /= 64;
    }
  }

  // The least member above i, or kNone.
  uint64_t Next(uint64_t i) const {
    size_t level = 0;
    for (;; ++level, i /= 64) {
      if (level == levels_.size()) return kNone;
      const unsigned bit = i % 64;
      const uint64_t above = bit == 63 ? 0 : levels_[level][i / 64] & (~uint64_t(0) << (bit + 1));
      if (above != 0) {
        i = i / 64 * 64 + std::countr_zero(above);
        break;
      }
    }
    while (level-- > 0) i = i * 64 + std::countr_zero(levels_[level][i]);
    return i;
  }

  // The greatest member below i, or kNone.
  uint64_t Prev(uint64_t i) const {
    size_t level = 0;
    for (;; ++level, i /= 64) {
      if (level == levels_.size()) return kNone;
      const unsigned bit = i % 64;
      const uint64_t below = levels_[level][i / 64] & ((uint64_t(1) << bit) - 1);
      if (below != 0) {
        i = i / 64 * 64 + 63 - std::countl_zero(below);
        break;
      }
    }
    while (level-- > 0) i = i * 64 + 63 - std::countl_zero(levels_[level][i]);
    return i;
  }

 private:
  std::vector<std::vector<uint64_t>> levels_;  // the members, then which words hold any, ...
};

}  // namespace

// One pass over the addresses, from range start to range end. The ranges over the bytes between
// two such points, in feed order, are held with where the run of each next to the following
// one began: each such pair is a later write over an earlier one, and a pair only forms or
// parts where a range starts or ends, so the work is O(n log n) and the findings O(n).
//
// A range's tail, its old bytes past those it writes, writes nothing but is held against the last
// write before it over each byte: the greatest range below it among those there. An open tail
// follows that range from point to point, from where the range's own run with it began when it
// goes on past the range's end, and its runs are meetings too. An open tail is looked at once
// at each point within it, so tails cost their bytes, and nothing where there are none.
void PatchChecker::SweepPart(std::span<const uint64_t> lead, std::span<const uint64_t> keys,
                             std::span<const Tail> tails, uint64_t lo, uint64_t hi,
                             std::span<uint32_t> run, Found& found) const {
  const auto key = [&](size_t i) { return i < lead.size() ? lead[i] : keys[i - lead.size()]; };
  const size_t count = lead.size() + keys.size();
  const size_t n = ranges_.size();
  // Where each range within the part ends, by its last byte there over its index: in order of
  // end, then of feed.
  Keys ends;
  ends.reserve(count);
  for (size_t i = 0; i < n; ++i) {
    const RangeTable::Range& r = ranges_[i];
    if (r.first < hi && r.last >= lo) ends.push_back(std::min<uint64_t>(r.last, hi - 1) << 32 | i);
  }
  SortByHighHalf(ends);
  const auto meet = [&found](uint32_t earlier, uint32_t later, uint64_t first, uint64_t end) {
    found.met.Add({earlier, later, static_cast<uint32_t>(first), static_cast<uint32_t>(end - 1)});
  };
  const auto piece = [&](uint32_t earlier, uint32_t later, uint64_t first, uint64_t end) {
    if (first >= end) return;
    const auto before_lo = [&](uint32_t range) { return ranges_[range].first < lo; };
    // The later range's run may go on over its tail.
    if (end == hi && hi != kAddressSpace && ranges_[earlier].last >= hi &&
        ranges_.OldLast(later) >= hi) {
      found.edges.push_back({earlier, later, first});
    } else if (first == lo && lo != 0 && before_lo(earlier) && before_lo(later)) {
      found.edges.push_back({earlier, later, end});
    } else {
      meet(earlier, later, first, end);
    }
  };
  IndexSet active(n);
  // The ranges that began below the part keep where their runs began here, by their place in
  // `lead` (whose keys are in order of index); `run` holds those of the others, which the other
  // part never reaches.
  std::vector<uint32_t> lead_run(lead.size());
  std::vector<bool> in_lead(lead.empty() ? 0 : n);
  for (const uint64_t k : lead) in_lead[static_cast<uint32_t>(k)] = true;
  const auto run_of = [&](uint64_t range) -> uint32_t& {
    if (in_lead.empty() || !in_lead[range]) return run[range];
    const auto at = std::lower_bound(lead.begin(), lead.end(), range, [](uint64_t k, uint64_t r) {
      return static_cast<uint32_t>(k) < r;
    });
    return lead_run[static_cast<size_t>(at - lead.begin())];
  };
  struct OpenTail {
    uint32_t range;
    uint64_t end;
    uint64_t writer;  // IndexSet::kNone where no earlier range writes
    uint64_t from;
  };
  std::vector<OpenTail> open;
  size_t next_tail = 0;
  size_t next = 0;
  size_t next_end = 0;
  while (next < count || next_end < ends.size()) {
    uint64_t at = next_end < ends.size() ? (ends[next_end] >> 32) + 1 : UINT64_MAX;
    if (next < count) at = std::min(at, key(next) >> 32);
    // The tails begun since the point before, over which nothing changed, and those ended.
    for (; next_tail < tails.size() && tails[next_tail].first < at; ++next_tail) {
      const Tail& tail = tails[next_tail];
      open.push_back({tail.range, tail.end, active.Prev(tail.range), tail.first});
    }
    std::erase_if(open, [&](const OpenTail& tail) {
      if (tail.end > at) return false;
      if (tail.writer != IndexSet::kNone) {
        piece(static_cast<uint32_t>(tail.writer), tail.range, tail.from, tail.end);
      }
      return true;
    });
    // Those that begin here, in feed order as the ranges that end here come: the range before
    // each is found among them.
    size_t carried = open.size();
    for (; next_tail < tails.size() && tails[next_tail].first == at; ++next_tail) {
      open.push_back({tails[next_tail].range, tails[next_tail].end, IndexSet::kNone, at});
    }
    for (; next_end < ends.size() && (ends[next_end] >> 32) + 1 == at; ++next_end) {
      const auto range = static_cast<uint32_t>(ends[next_end]);
      if (const uint64_t after = active.Next(range); after != IndexSet::kNone) {
        piece(range, static_cast<uint32_t>(after), run_of(range), at);
      }
      if (const uint64_t before = active.Prev(range); before != IndexSet::kNone) {
        while (carried < open.size() && open[carried].range < range) ++carried;
        if (carried < open.size() && open[carried].range == range) {
          open[carried].writer = before;
          open[carried].from = run_of(before);
        } else {
          piece(static_cast<uint32_t>(before), range, run_of(before), at);
        }
        run_of(before) = static_cast<uint32_t>(at);
      }
      active.Erase(range);
    }
    for (; next < count && key(next) >> 32 == at; ++next) {
      const auto range = static_cast<uint32_t>(key(next));
      active.Insert(range);
      run_of(range) = static_cast<uint32_t>(at);
      if (const uint64_t before = active.Prev(range); before != IndexSet::kNone) {
        if (const uint64_t after = active.Next(range); after != IndexSet::kNone) {
          piece(static_cast<uint32_t>(before), static_cast<uint32_t>(after), run_of(before), at);
        }
        run_of(before) = static_cast<uint32_t>(at);
      }
    }
    for (OpenTail& tail : open) {
      const uint64_t writer = active.Prev(tail.range);
      if (writer == tail.writer) continue;
      if (tail.writer != IndexSet::kNone) {
        piece(static_cast<uint32_t>(tail.writer), tail.range, tail.from, at);
      }
      tail.writer = writer;
      tail.from = at;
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
  // Each piece goes with the part its first byte is in.
  for (const Found::Edge& edge : low.edges) {
    uint64_t end = split;
    if (const auto other = from_split.find(uint64_t(edge.earlier) << 32 | edge.later);
        other != from_split.end()) {
      end = high.edges[other->second].bound;
      joined[other->second] = true;
    }
    low.met.Add({edge.earlier, edge.later, static_cast<uint32_t>(edge.bound),
                 static_cast<uint32_t>(end - 1)});
  }
  for (size_t i = 0; i < high.edges.size(); ++i) {
    if (joined[i]) continue;
    high.met.Add({high.edges[i].earlier, high.edges[i].later, static_cast<uint32_t>(split),
                  static_cast<uint32_t>(high.edges[i].bound - 1)});
  }
}

void PatchChecker::Order(Found& found) const {
  std::sort(found.met.data(), found.met.data() + found.met.size(),
            [](const RangeMeeting& x, const RangeMeeting& y) {
              return std::tie(x.first, x.earlier, x.later) < std::tie(y.first, y.earlier, y.later);
            });
  for (size_t i = 0; i < found.met.size(); ++i) {
    const RangeMeeting& m = found.met[i];
    uint8_t kind =
        ranges_[m.earlier].patch == ranges_[m.later].patch ? Meetings::kWithinOnePatch : 0;
    if (m.first > ranges_[m.later].last) kind |= Meetings::kPastWritten;
    if (ranges_[m.later].has_old &&
        ranges_.Expected(m.later, m.first, m.last) != ranges_.Written(m.earlier, m.first, m.last)) {
      kind |= Meetings::kChangesOldBytes;
    }
    found.kinds.Add(kind);
  }
}

// The address space is swept in two parts, below and from the middle range's start, on two
// threads where there are two cores and enough ranges.
std::shared_ptr<Meetings> PatchChecker::Sweep() {
  const size_t n = ranges_.size();
  Found low;
  Found high;
  std::exception_ptr failures[2];
  // Long lists of findings are put in order side by side too; a thread costs more than a short
  // sweep.
  constexpr size_t kLongSweep = 100000;
  const auto on_parts = [&](const std::function<void(size_t part)>& work) {
    const auto guarded = [&](size_t part) {
      try {
        work(part);
      } catch (...) {
        failures[part] = std::current_exception();
      }
    };
    if (n >= kLongSweep) {
      OnTwoThreads(2, guarded);
    } else {
      guarded(0);
      guarded(1);
    }
    for (const std::exception_ptr& failure : failures) {
      if (failure) std::rethrow_exception(failure);
    }
  };
  {
    // Each range as its first address over its index, sorted: by address, then in feed order.
    Keys starts(n);
    for (size_t i = 0; i < n; ++i) starts[i] = uint64_t(ranges_[i].first) << 32 | i;
    SortByHighHalf(starts);
    const uint64_t split = n < 2 ? 0 : starts[n / 2] >> 32;
    const size_t below =
        split == 0
            ? n
            : static_cast<size_t>(std::lower_bound(starts.begin(), starts.end(), split << 32) -
                                  starts.begin());
    // The tails in each part they reach, by first byte, then range.
    const uint64_t low_end = split == 0 ? kAddressSpace : split;
    std::vector<Tail> low_tails;
    std::vector<Tail> high_tails;
    for (const uint32_t r : ranges_.LongerOld()) {
      const uint64_t first = uint64_t(ranges_[r].last) + 1;
      const uint64_t end = uint64_t(ranges_.OldLast(r)) + 1;
      if (first < low_end) low_tails.push_back({r, first, std::min(end, low_end)});
      if (split != 0 && end > split) high_tails.push_back({r, std::max(first, split), end});
    }
    for (std::vector<Tail>* tails : {&low_tails, &high_tails}) {
      std::sort(tails->begin(), tails->end(), [](const Tail& x, const Tail& y) {
        return std::tie(x.first, x.range) < std::tie(y.first, y.range);
      });
    }
    // The ranges that begin below the split and go on past it begin the upper part there, in
    // feed order.
    Keys lead;
    for (size_t i = 0; i < below && split != 0; ++i) {
      const auto index = static_cast<uint32_t>(starts[i]);
      if (ranges_[index].last >= split) lead.push_back(index);
    }
    std::sort(lead.begin(), lead.end());
    for (uint64_t& key : lead) key |= split << 32;
    // Mapped large, as it is written all over: small pages would each fault once on the way.
    // Left unwritten until the sweeps write it, once their sorts have freed what they took.
    LargeAllocator<uint32_t> mapper;
    const auto unmap = [&mapper, n](uint32_t* block) { mapper.deallocate(block, n); };
    const std::unique_ptr<uint32_t, decltype(unmap)> run(mapper.allocate(n), unmap);
    on_parts([&](size_t part) {
      if (part == 0) {
        SweepPart({}, std::span(starts).first(below), low_tails, 0, low_end,
                  std::span(run.get(), n), low);
      } else if (split != 0) {
        SweepPart(lead, std::span(starts).subspan(below), high_tails, split, kAddressSpace,
                  std::span(run.get(), n), high);
      }
    });
    if (split != 0) Join(low, high, split);
  }
  on_parts([&](size_t part) { Order(part == 0 ? low : high); });
  // The parts' findings are in order one after the other: the lower part's all begin below the
  // split.
  if (low.met.size() == 0) std::swap(low, high);
  low.met.Append(high.met.data(), high.met.size());
  low.kinds.Append(high.kinds.data(), high.kinds.size());
  auto found = std::make_shared<Meetings>();
  found->met = std::move(low.met);
  found->kinds = std::move(low.kinds);
  return found;
}

CheckReport PatchChecker::Finish() {
  EndPatch();
  std::shared_ptr<Meetings> found = Sweep();
  found->ranges = std::move(ranges_);
  constexpr uint8_t kOverwrites = Meetings::kWithinOnePatch | Meetings::kPastWritten;
  report_.overlaps = {found, kOverwrites, 0};
  report_.double_writes = {found, kOverwrites, Meetings::kWithinOnePatch};
  report_.mismatches = {found, Meetings::kChangesOldBytes, Meetings::kChangesOldBytes};
  CheckReport report = std::move(report_);
  *this = PatchChecker(found->ranges.wide_from());
  return report;
}

}  // namespace sheaf
