#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/flat_array.h"
#include "base/large_allocator.h"
#include "patch/malformation.h"
#include "patch/patch_lines.h"

namespace sheaf {

// A line of a patch: the patch by its place in the order fed (from 0), the line from 1. In 12
// bytes: findings hold two each and come by the million.
#pragma pack(push, 4)
struct PatchLineRef {
  uint32_t patch = 0;
  uint64_t line = 0;
  auto operator<=>(const PatchLineRef&) const = default;
};
#pragma pack(pop)
static_assert(sizeof(PatchLineRef) == 12);

// `later` writes first .. last over bytes that `earlier` wrote last before it. Each byte a
// write covers is held against the write before it there, not against every earlier one, so
// a byte written n times gives n - 1 findings. A pair that meets in pieces apart, where a third
// write came between them, gives a finding per piece.
struct Overwrite {
  PatchLineRef earlier;
  PatchLineRef later;
  uint32_t first = 0;
  uint32_t last = 0;
  bool operator==(const Overwrite&) const = default;
};

// Of an overwrite whose later line names the bytes it expects: those bytes differ from the ones
// the earlier line wrote, somewhere in first .. last (both lines may be of one patch). The
// bytes of each over the whole piece are the report's own.
struct OldBytesMismatch {
  PatchLineRef writer;
  PatchLineRef expecter;
  uint32_t first = 0;
  uint32_t last = 0;
  std::string_view expected;
  std::string_view written;
  bool operator==(const OldBytesMismatch&) const = default;
};

// The byte ranges written, in feed order, with their lines and bytes. A range keeps its line
// and its bytes' place in 32 bits each when both are below `wide_from`, and aside otherwise;
// only tests set it lower than what 32 bits hold.
class RangeTable {
 public:
  // In 20 bytes, as ranges come by the million: a line or a place that does not fit (a patch of
  // gigabytes), or old bytes past the last one written (few lines have them), are kept aside,
  // and both fields say kWide. first .. last are the bytes written.
  struct Range {
    uint32_t first;
    uint32_t last;
    uint32_t patch : 31;
    uint32_t has_old : 1;
    uint32_t line;
    uint32_t bytes_at;  // the written bytes in the table's bytes, the expected ones right after
  };
  static_assert(sizeof(Range) == 20);

  // A wide range's fields hold kWide, so a line or a place is held in them below it.
  static constexpr uint32_t kWide = UINT32_MAX;
  static constexpr uint64_t kNarrowLimit = kWide;

  explicit RangeTable(uint64_t wide_from = kNarrowLimit) : wide_from_(wide_from) {}

  // A range of a data line, whose written bytes (then the expected ones) are at `bytes_at` of
  // what AddBytes has added, and whose old bytes end at `old_last` (`last` where they are no
  // longer than the new ones, or absent).
  void Add(uint32_t first, uint32_t last, uint32_t patch, bool has_old, uint64_t line,
           uint64_t bytes_at, uint32_t old_last);
  void AddBytes(std::string_view bytes);
  uint64_t BytesSize() const { return bytes_.size(); }
  uint64_t wide_from() const { return wide_from_; }

  size_t size() const { return ranges_.size(); }
  const Range& operator[](size_t i) const { return ranges_[i]; }
  PatchLineRef Line(uint32_t range) const;
  // The last byte the range names, old or new: past `last` where its old bytes are the longer.
  uint32_t OldLast(uint32_t range) const;
  // The ranges whose old bytes go on past their last byte written, in feed order.
  const std::vector<uint32_t>& LongerOld() const { return longer_old_; }
  // The bytes range `range` writes over first .. last, which it covers, and those it expects
  // there (within its old bytes, which may reach past what it writes).
  std::string_view Written(uint32_t range, uint32_t first, uint32_t last) const;
  std::string_view Expected(uint32_t range, uint32_t first, uint32_t last) const;

 private:
  struct Wide {
    uint64_t line;
    uint64_t bytes_at;
    uint32_t old_last;
  };
  Wide Where(uint32_t range) const;

  FlatArray<Range> ranges_;
  std::unordered_map<uint32_t, Wide> wide_;
  std::vector<uint32_t> longer_old_;
  ByteBuffer bytes_;
  uint64_t wide_from_;
};

// Where a later range meets an earlier one, both by their place in the table, in 16 bytes: a
// report may hold millions.
struct RangeMeeting {
  uint32_t earlier;
  uint32_t later;
  uint32_t first;
  uint32_t last;
};

// What the sweep found, shared by the lists of a report and its copies: the meetings by first
// address, then the earlier range, then the later (which is the order of their lines), and of
// each whether it is within one patch, whether it changes old bytes, and whether it lies in the
// later range's old bytes past those it writes, and so overwrites nothing. A meeting runs over
// the later range's old bytes as far as the earlier one wrote last there: it overwrites only as
// far as the later range writes.
struct Meetings {
  static constexpr uint8_t kWithinOnePatch = 1;
  static constexpr uint8_t kChangesOldBytes = 2;
  static constexpr uint8_t kPastWritten = 4;
  RangeTable ranges;
  FlatArray<RangeMeeting> met;
  FlatArray<uint8_t> kinds;
};

// Findings of one kind in the report's order: each is made from its meeting when reached, so
// that a finding costs 17 bytes however many lines and bytes it names.
template <class T>
class FindingList {
 public:
  class Iterator {
   public:
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    T operator*() const { return list_->Make(at_); }
    Iterator& operator++() {
      at_ = list_->Next(at_ + 1);
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }
    // The finding's meeting, by which At makes it again.
    size_t meeting() const { return at_; }

   private:
    friend class FindingList;
    Iterator(const FindingList* list, size_t at) : list_(list), at_(at) {}
    const FindingList* list_ = nullptr;
    size_t at_ = 0;
  };

  FindingList() = default;
  // The meetings whose kind, masked by `mask`, is `kind`.
  FindingList(std::shared_ptr<const Meetings> found, uint8_t mask, uint8_t kind);

  Iterator begin() const { return Iterator(this, Next(0)); }
  Iterator end() const { return Iterator(this, found_ ? found_->met.size() : 0); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The finding of meeting `meeting`, one that the list holds.
  T At(size_t meeting) const { return Make(meeting); }
  bool operator==(const FindingList& other) const;
  // The meetings and ranges the list is made from; null for a list no check made.
  const std::shared_ptr<const Meetings>& meetings() const { return found_; }

 private:
  T Make(size_t at) const;
  size_t Next(size_t from) const;

  std::shared_ptr<const Meetings> found_;
  uint8_t mask_ = 0;
  uint8_t kind_ = 0;
  size_t size_ = 0;
};

// What a finding keeps of a line, and how many of each kind a patch lists: a patch of garbage
// costs no more than this.
inline constexpr size_t kLineTextKept = 256;
inline constexpr size_t kLinesListed = 100;

// The kinds of line a check lists as findings: lines it could not read.
constexpr bool IsLineFinding(LineKind kind) {
  return kind == LineKind::kMalformed || kind == LineKind::kTemplate ||
         kind == LineKind::kNotUnderstood;
}

// A malformed line, a template or a line not understood: the first kLineTextKept bytes of the
// line it names, and that line's length.
struct LineFinding {
  PatchLineRef at;
  Malformation malformation = Malformation::kNone;  // kNone but for a malformed line
  std::string text;
  uint64_t size = 0;
  bool operator==(const LineFinding&) const = default;
};

struct PatchSummary {
  std::string name;
  std::array<uint64_t, kLineKinds> lines{};  // the count of each kind, indexed by LineKind
  LeftOpen left_open;                        // what the patch's end leaves open
  bool operator==(const PatchSummary&) const = default;
};

// What the patches hold, findings of each kind in a list of its own. Overwrites and
// mismatches come by first address, then by the earlier line's place, then the later's; line
// findings in the order fed. Of each patch, kLinesListed malformed lines are listed, as many
// templates and as many not understood; the counts in `patches` hold them all.
struct CheckReport {
  std::vector<PatchSummary> patches;
  FindingList<Overwrite> overlaps;       // between two patches
  FindingList<Overwrite> double_writes;  // within one patch
  FindingList<OldBytesMismatch> mismatches;
  std::vector<LineFinding> malformed;
  std::vector<LineFinding> templates;
  std::vector<LineFinding> not_understood;

  // Lines of `kind` in all patches; those of kData are the byte ranges written.
  uint64_t Count(LineKind kind) const;
  // Lines of every kind that IsLineFinding names.
  uint64_t LinesNotRead() const;
  // Patches whose end leaves a block comment open.
  uint64_t OpenComments() const;
  // What patches' ends leave changed or continued (a comment left open is counted above): a
  // directive each, and a last line continued.
  uint64_t LeftOn() const;
  bool operator==(const CheckReport&) const = default;
};

// Takes each data line of a patch as it is read, with the patch's name, in place of its ranges.
using WriteSink = std::function<void(std::string_view patch, const PatchLine& line)>;

// One patch read on its own, on any thread, to be added to a PatchChecker in its turn.
class ParsedPatch {
 public:
  // From now on each data line goes to `sink`, and none is kept to be held against others.
  void SendWrites(WriteSink sink) { sink_ = std::move(sink); }
  // The patch line by line: Begin, each line without its line end, End. A line comes whole
  // (AddLine) or in pieces of any size (AddPiece for each, then EndLine), and costs no more than
  // its data however long it is. Begin forgets what an earlier patch left.
  void Begin(std::string_view name);
  void AddLine(std::string_view line);
  // Whole lines, each with its line end but for a last one without, split as TextLines splits.
  void AddLines(std::string_view lines);
  void AddPiece(std::string_view piece);
  void EndLine();
  void End();
  // A whole patch, split by the build's text-line rules (see TextFile).
  void Parse(std::string_view name, std::string_view bytes);

 private:
  friend class PatchChecker;
  // A data line: bytes_at indexes its written bytes in `bytes_`, and the expected ones right
  // after them when has_old, which end at old_last.
  struct Data {
    uint32_t first;
    uint32_t last;
    uint64_t line;
    uint64_t bytes_at;
    uint32_t old_last;
    bool has_old;
  };

  // A line has ended, whose text begins `line` and is `size` long; `parsed` is the logical line
  // it ends, or null where that goes on.
  void Ended(const PatchLine* parsed, std::string_view line, uint64_t size);
  // A logical line, with the text and length of the line its findings name.
  void Note(const PatchLine& parsed, std::string_view named, uint64_t size);
  // A line finding, among those listed.
  void List(const PatchLine& parsed, std::string_view named, uint64_t size);
  void ForgetRanges();

  PatchSummary summary_;
  PatchLineReader reader_;
  std::string kept_;        // of a line coming in pieces: its first kLineTextKept bytes
  uint64_t line_size_ = 0;  // and its length so far
  // Of the logical line being read: the first kLineTextKept bytes and the length of the line a
  // finding of it names.
  std::string named_;
  uint64_t named_size_ = 0;
  std::vector<Data> data_;
  std::string bytes_;
  std::vector<LineFinding> malformed_;
  std::vector<LineFinding> templates_;
  std::vector<LineFinding> not_understood_;
  WriteSink sink_;
};

// Checks patches fed one at a time, in the order a build merges them, each once (the caller
// keeps to the build's choice between patches of one name), with no file access of its own.
// What it keeps grows with the byte ranges written and their bytes, not with the patches' size:
// a patch's lines may be fed one by one as they are read. Each patch is read on its own: its
// corrector starts at 0, and a block comment it leaves open ends with it. Finish takes
// O(n log n) for n ranges.
class PatchChecker {
 public:
  // See RangeTable for `wide_from`.
  explicit PatchChecker(uint64_t wide_from = RangeTable::kNarrowLimit) : ranges_(wide_from) {}

  // A patch line by line: BeginPatch, then each line without its line end, whole or in pieces
  // as ParsedPatch takes them. Its ranges join the others as they come.
  void BeginPatch(std::string_view name);
  void AddLine(std::string_view line);
  void AddLines(std::string_view lines);
  void AddPiece(std::string_view piece);
  void EndLine();

  // A patch read on its own; one being fed line by line ends before it.
  void Add(const ParsedPatch& patch);

  // From now on each data line fed line by line goes to `sink` (see ParsedPatch::SendWrites).
  void SendWrites(WriteSink sink) { current_.SendWrites(std::move(sink)); }

  // The findings of every patch fed; the checker then starts afresh.
  CheckReport Finish();

 private:
  // What a sweep over a part of the address space finds. A run that reaches the part's edge
  // and may go on in the next part, its two ranges reaching past that edge, is left in
  // `edges`, with its first byte where it ends at the part's end, or one past its last where
  // it begins at the part's start.
  struct Found {
    struct Edge {
      uint32_t earlier;
      uint32_t later;
      uint64_t bound;
    };
    FlatArray<RangeMeeting> met;
    FlatArray<uint8_t> kinds;
    std::vector<Edge> edges;
  };
  // A range's old bytes past those it writes, within a part: from `first` up to `end`.
  struct Tail {
    uint32_t range;
    uint64_t first;
    uint64_t end;
  };
  void EndPatch();
  // The data lines of `patch`, the one at `index` in feed order.
  void AddRanges(const ParsedPatch& patch, uint32_t index);
  // Moves the ranges of the patch being fed in once enough of them are held.
  void TakeRanges();
  std::shared_ptr<Meetings> Sweep();
  // Sweeps the bytes from `lo` up to `hi` (which may be 2^32) of the ranges that begin as `lead`
  // and then `keys` say (first address over index, in order), and of `tails` (by first byte,
  // then range). `run`, a place for each range, is shared by the parts: of each range there,
  // where its run with the next one began (always below 2^32, as every range there at 2^32 ends
  // there, ahead of any after it).
  void SweepPart(std::span<const uint64_t> lead, std::span<const uint64_t> keys,
                 std::span<const Tail> tails, uint64_t lo, uint64_t hi, std::span<uint32_t> run,
                 Found& found) const;
  // Joins the runs that `low` and `high`, the parts below and from `split`, found in two pieces.
  void Join(Found& low, Found& high, uint64_t split) const;
  // Puts a part's meetings in order and tells the kind of each.
  void Order(Found& found) const;

  CheckReport report_;
  ParsedPatch current_;
  RangeTable ranges_;
  bool in_patch_ = false;
};

}  // namespace sheaf
