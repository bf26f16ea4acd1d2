#include "patch_checks.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "check/feed_patch.h"
#include "check/firmware.h"
#include "check/patch_check.h"
#include "check_tools.h"
#include "disk/io_failure.h"
#include "memory_disk.h"
#include "text/text_lines.h"

namespace sheaf::fuzzing {

namespace {

using Lines = std::vector<std::string>;

constexpr std::string_view kPatchBreak = "\x1A\x1A";
// The byte-by-byte model runs where the writes name no more bytes than this, old or new.
constexpr size_t kModelBytes = 1 << 14;
// Set in the first byte: the last piece of the input describes the firmware dump.
constexpr unsigned char kFirmwarePiece = 0x80;
// The most a firmware dump holds.
constexpr uint64_t kDumpMost = 1 << 16;

std::vector<std::string_view> SplitPatches(std::string_view bytes) {
  std::vector<std::string_view> patches;
  for (size_t at; (at = bytes.find(kPatchBreak)) != std::string_view::npos;) {
    patches.push_back(bytes.substr(0, at));
    bytes.remove_prefix(at + kPatchBreak.size());
  }
  patches.push_back(bytes);
  return patches;
}

struct Write {
  PatchLineRef at;
  uint32_t address;
  std::string old_bytes;  // may be longer than new_bytes
  std::string new_bytes;
  // The bytes the write names, old or new.
  size_t Size() const { return std::max(old_bytes.size(), new_bytes.size()); }
};

// What the reader makes of each line of a patch, checked for itself, with the data lines'
// writes added to `writes`; "" when each line is of one kind and well formed.
std::string ReadPatch(uint32_t patch, const Lines& lines, std::array<uint64_t, kLineKinds>& kinds,
                      std::vector<Write>& writes) {
  PatchLineReader reader;
  for (size_t i = 0; i <= lines.size(); ++i) {
    const PatchLine* read = i < lines.size() ? reader.Read(lines[i]) : reader.EndPatch();
    if (read == nullptr) continue;
    const PatchLine& line = *read;
    const auto kind = static_cast<size_t>(line.kind);
    if (kind >= kLineKinds) return "line " + std::to_string(i + 1) + " is of no kind";
    if (line.line == 0 || line.line > lines.size()) {
      return "line " + std::to_string(i + 1) + " names a line the patch does not have";
    }
    if ((line.kind == LineKind::kMalformed) != (line.malformation != Malformation::kNone)) {
      return "line " + std::to_string(i + 1) + " has a reason only a malformed line has";
    }
    const uint64_t size = line.new_bytes.size();
    // A data line that writes nothing counts with the empty ones.
    ++kinds[line.kind == LineKind::kData && size == 0 ? size_t(LineKind::kEmpty) : kind];
    if (line.kind != LineKind::kData || size == 0) continue;
    if ((!line.old_bytes.empty() && line.old_bytes.size() < size) ||
        line.address + std::max<uint64_t>(size, line.old_bytes.size()) - 1 > UINT32_MAX) {
      return "data line " + std::to_string(i + 1) + " is out of shape: " + Quoted(lines[i]);
    }
    writes.push_back({{patch, line.line},
                      line.address,
                      std::string(line.old_bytes),
                      std::string(line.new_bytes)});
  }
  if (reader.LinesRead() != lines.size()) return "the reader counts lines of its own";
  return "";
}

bool SameLine(const PatchLine& a, const PatchLine& b) {
  return a.kind == b.kind && a.malformation == b.malformation && a.line == b.line &&
         a.address == b.address && a.old_bytes == b.old_bytes && a.new_bytes == b.new_bytes;
}

// Each line cut in two, at a place that moves from line to line, reads as the line whole, and
// the patch leaves open what it leaves read whole.
std::string CheckCuts(const Lines& lines) {
  PatchLineReader whole;
  PatchLineReader cut;
  for (size_t i = 0; i <= lines.size(); ++i) {
    const PatchLine* read_whole = nullptr;
    const PatchLine* read_cut = nullptr;
    size_t at = 0;
    if (i < lines.size()) {
      const std::string_view line = lines[i];
      at = (i * 7919 + line.size() * 31) % (line.size() + 1);
      read_whole = whole.Read(line);
      cut.Take(line.substr(0, at));
      cut.Take(line.substr(at));
      read_cut = cut.End();
    } else {
      read_whole = whole.EndPatch();
      read_cut = cut.EndPatch();
    }
    if ((read_whole == nullptr) != (read_cut == nullptr) ||
        (read_whole != nullptr && !SameLine(*read_whole, *read_cut))) {
      return "line " + std::to_string(i + 1) + " cut at " + std::to_string(at) +
             " reads otherwise than whole";
    }
  }
  if (!(whole.left_open() == cut.left_open())) return "cut lines leave otherwise open";
  return "";
}

struct ModelReport {
  std::vector<Overwrite> overlaps;
  std::vector<Overwrite> double_writes;
  std::vector<std::tuple<PatchLineRef, PatchLineRef, uint32_t, uint32_t, std::string, std::string>>
      mismatches;
};

// A byte of a later write that an earlier one wrote last before it: what the later one expects
// there and what the earlier one wrote.
struct Met {
  size_t earlier;
  size_t later;
  uint64_t address;
  char expected;
  char written;
  bool operator<(const Met& o) const {
    return std::tie(earlier, later, address) < std::tie(o.earlier, o.later, o.address);
  }
};

struct MetRun {
  size_t earlier;
  size_t later;
  uint32_t first;
  uint32_t last;
  std::string expected;
  std::string written;
};

// Bytes met, gathered into runs of the same two writes at consecutive addresses.
std::vector<MetRun> Gather(std::vector<Met> met) {
  std::sort(met.begin(), met.end());
  std::vector<MetRun> runs;
  for (size_t begin = 0, end; begin < met.size(); begin = end) {
    MetRun run{
        met[begin].earlier, met[begin].later, static_cast<uint32_t>(met[begin].address), 0, "", ""};
    for (end = begin;
         end < met.size() && met[end].earlier == run.earlier && met[end].later == run.later &&
         met[end].address == met[begin].address + (end - begin);
         ++end) {
      run.expected += met[end].expected;
      run.written += met[end].written;
    }
    run.last = static_cast<uint32_t>(met[end - 1].address);
    runs.push_back(std::move(run));
  }
  return runs;
}

// The writes done one after another on a map of bytes: each byte overwritten, the write that
// was there before it, gathered into runs; and each old byte, past the new ones too, against
// the write there before, gathered into runs of their own.
ModelReport Model(const std::vector<Write>& writes) {
  std::map<uint64_t, std::pair<size_t, char>> bytes;
  std::vector<Met> overwritten;
  std::vector<Met> expected;
  for (size_t w = 0; w < writes.size(); ++w) {
    const Write& write = writes[w];
    for (size_t i = 0; i < write.old_bytes.size(); ++i) {
      const auto found = bytes.find(uint64_t(write.address) + i);
      if (found == bytes.end()) continue;
      expected.push_back(
          {found->second.first, w, found->first, write.old_bytes[i], found->second.second});
    }
    for (size_t i = 0; i < write.new_bytes.size(); ++i) {
      const uint64_t address = uint64_t(write.address) + i;
      const auto found = bytes.find(address);
      if (found != bytes.end()) overwritten.push_back({found->second.first, w, address, 0, 0});
      bytes[address] = {w, write.new_bytes[i]};
    }
  }
  ModelReport model;
  for (const MetRun& run : Gather(std::move(overwritten))) {
    const Write& a = writes[run.earlier];
    const Write& b = writes[run.later];
    (a.at.patch == b.at.patch ? model.double_writes : model.overlaps)
        .push_back({a.at, b.at, run.first, run.last});
  }
  for (const MetRun& run : Gather(std::move(expected))) {
    if (run.expected == run.written) continue;
    model.mismatches.emplace_back(writes[run.earlier].at, writes[run.later].at, run.first, run.last,
                                  run.expected, run.written);
  }
  const auto by_place = [](const Overwrite& x, const Overwrite& y) {
    return std::tie(x.first, x.earlier, x.later) < std::tie(y.first, y.earlier, y.later);
  };
  std::sort(model.overlaps.begin(), model.overlaps.end(), by_place);
  std::sort(model.double_writes.begin(), model.double_writes.end(), by_place);
  std::sort(model.mismatches.begin(), model.mismatches.end(), [](const auto& x, const auto& y) {
    return std::tie(std::get<2>(x), std::get<0>(x), std::get<1>(x)) <
           std::tie(std::get<2>(y), std::get<0>(y), std::get<1>(y));
  });
  return model;
}

std::string CheckOverwrites(const CheckReport& report, const FindingList<Overwrite>& found,
                            bool within_one, const char* what) {
  size_t i = 0;
  Overwrite before;
  for (const Overwrite o : found) {
    if (o.earlier.patch >= report.patches.size() || o.later.patch >= report.patches.size() ||
        !(o.earlier < o.later) || (o.earlier.patch == o.later.patch) != within_one ||
        o.first > o.last) {
      return std::string(what) + " " + std::to_string(i) + " is out of shape";
    }
    if (i > 0 && !(std::tie(before.first, before.earlier, before.later) <
                   std::tie(o.first, o.earlier, o.later))) {
      return std::string(what) + " " + std::to_string(i) + " is out of order";
    }
    before = o;
    ++i;
  }
  if (i != found.size()) return std::string(what) + "s are counted otherwise than listed";
  return "";
}

// The findings are in shape and order, and agree with the lines read.
std::string CheckFindings(const CheckReport& report, const std::vector<Lines>& patches) {
  for (const auto& [found, within_one, what] :
       {std::tuple(&report.overlaps, false, "overlap"),
        std::tuple(&report.double_writes, true, "double write")}) {
    if (std::string wrong = CheckOverwrites(report, *found, within_one, what); !wrong.empty()) {
      return wrong;
    }
  }
  for (const OldBytesMismatch m : report.mismatches) {
    const uint64_t size = uint64_t(m.last) - m.first + 1;
    if (m.first > m.last || !(m.writer < m.expecter) || m.expected.size() != size ||
        m.written.size() != size || m.expected == m.written) {
      return "a mismatch is out of shape";
    }
  }
  for (const auto& [found, kind] : {std::pair(&report.malformed, LineKind::kMalformed),
                                    std::pair(&report.not_understood, LineKind::kNotUnderstood)}) {
    std::vector<uint64_t> listed(patches.size());
    for (size_t i = 0; i < found->size(); ++i) {
      const LineFinding& f = (*found)[i];
      if (f.at.patch >= patches.size() || f.at.line == 0 ||
          f.at.line > patches[f.at.patch].size()) {
        return "a line finding is of no line";
      }
      const std::string& line = patches[f.at.patch][f.at.line - 1];
      if (f.text != line.substr(0, kLineTextKept) || f.size != line.size() ||
          (kind == LineKind::kMalformed) != (f.malformation != Malformation::kNone) ||
          (i > 0 && !((*found)[i - 1].at < f.at))) {
        return "line finding " + std::to_string(i) + " does not match its line " + Quoted(line);
      }
      ++listed[f.at.patch];
    }
    for (size_t p = 0; p < patches.size(); ++p) {
      const uint64_t lines = report.patches[p].lines[static_cast<size_t>(kind)];
      if (listed[p] != std::min<uint64_t>(lines, kLinesListed)) {
        return "patch " + std::to_string(p) + " lists " + std::to_string(listed[p]) + " of " +
               std::to_string(lines) + " line findings";
      }
    }
  }
  return "";
}

std::string CompareWithModel(const CheckReport& report, const ModelReport& model) {
  if (!std::ranges::equal(report.overlaps, model.overlaps))
    return "the overlaps are not the model's";
  if (!std::ranges::equal(report.double_writes, model.double_writes))
    return "the double writes are not the model's";
  if (report.mismatches.size() != model.mismatches.size())
    return "the mismatches are not the model's";
  size_t i = 0;
  for (const OldBytesMismatch m : report.mismatches) {
    if (std::tuple(m.writer, m.expecter, m.first, m.last, std::string(m.expected),
                   std::string(m.written)) != model.mismatches[i]) {
      return "mismatch " + std::to_string(i) + " is not the model's";
    }
    ++i;
  }
  return "";
}

// A dump to hold the writes against, made from the firmware piece: two bytes (little-endian)
// of a signed distance from the lowest address written to the base, two of the dump's size, and
// bytes XORed into the dump from its start. The dump is first made to hold the old bytes of the
// first write over each of its bytes (writing them or, past its new bytes, only expecting them),
// so that a write fits it unless a flip says otherwise. A
// piece too short for a field leaves it as without one: the base at the lowest address, the size
// reaching the last byte written, at most kDumpMost.
struct Dump {
  uint32_t base = 0;
  std::string bytes;
};

uint16_t Field(std::string_view piece, size_t at, uint16_t otherwise) {
  if (piece.size() < at + 2) return otherwise;
  return static_cast<uint16_t>(static_cast<unsigned char>(piece[at]) |
                               static_cast<unsigned char>(piece[at + 1]) << 8);
}

Dump MakeDump(std::string_view piece, const std::vector<Write>& writes) {
  uint64_t lowest = writes.empty() ? 0 : UINT32_MAX;
  uint64_t reach = 0;
  for (const Write& w : writes) {
    lowest = std::min<uint64_t>(lowest, w.address);
    reach = std::max<uint64_t>(reach, w.address + w.Size());
  }
  Dump dump;
  const auto distance = static_cast<int16_t>(Field(piece, 0, 0));
  dump.base = static_cast<uint32_t>(lowest + static_cast<uint32_t>(distance));
  const uint64_t size = Field(piece, 2, 0);
  dump.bytes.resize(
      piece.size() >= 4 ? size : std::min(reach > dump.base ? reach - dump.base : 0, kDumpMost));
  for (size_t i = 0; i < dump.bytes.size(); ++i) dump.bytes[i] = static_cast<char>(i * 37 + 5);
  std::vector<bool> claimed(dump.bytes.size());
  for (const Write& w : writes) {
    for (size_t i = 0; i < w.Size(); ++i) {
      const uint64_t at = w.address + i;
      if (at < dump.base || at - dump.base >= dump.bytes.size() || claimed[at - dump.base]) {
        continue;
      }
      claimed[at - dump.base] = true;
      if (!w.old_bytes.empty()) dump.bytes[at - dump.base] = w.old_bytes[i];
    }
  }
  for (size_t i = 4; i < piece.size() && i - 4 < dump.bytes.size(); ++i) {
    dump.bytes[i - 4] ^= piece[i];
  }
  return dump;
}

// The comparison's findings are in shape and order, name the dump's own bytes and lie where they
// say, whatever was written.
std::string CheckFirmwareShape(const CheckReport& report, const FirmwareReport& found,
                               const Dump& dump) {
  const uint64_t size = dump.bytes.size();
  if (found.base != dump.base || found.end < found.base || found.end - found.base > size) {
    return "the firmware's base or end is not the dump's";
  }
  for (size_t i = 0; i < found.differs.size(); ++i) {
    const FirmwareMismatch& m = found.differs[i];
    const uint64_t length = uint64_t(m.last) - m.first + 1;
    if (m.first > m.last || m.first < dump.base || m.last - dump.base >= size ||
        m.line.patch >= report.patches.size() || m.expected.size() != length ||
        m.firmware != std::string_view(dump.bytes).substr(m.first - dump.base, length) ||
        m.expected == m.firmware ||
        (i > 0 && !(std::tie(found.differs[i - 1].first, found.differs[i - 1].line) <
                    std::tie(m.first, m.line)))) {
      return "firmware difference " + std::to_string(i) + " is out of shape or order";
    }
  }
  for (size_t i = 0; i < found.outside.size(); ++i) {
    const OutsideFirmware& o = found.outside[i];
    if (o.first > o.last || (o.first >= dump.base && o.last - dump.base < size) ||
        o.line.patch >= report.patches.size() ||
        (i > 0 && std::tie(o.first, o.line) <
                      std::tie(found.outside[i - 1].first, found.outside[i - 1].line))) {
      return "line outside the firmware " + std::to_string(i) + " is out of shape or order";
    }
  }
  if (found.patches_fitting > report.patches.size()) return "more patches fit than were read";
  return "";
}

// The writes held against the dump byte by byte: the old bytes of each write, past its new ones
// too, where no write before it wrote, in runs, against the dump's bytes there; a write whose
// bytes, old or new, are not wholly within the dump is outside it and held against nothing; a
// patch fits when none of its writes is either.
std::string CompareFirmwareWithModel(const FirmwareReport& found, const Dump& dump,
                                     const std::vector<Write>& writes, size_t patches) {
  const uint64_t base = dump.base;
  const uint64_t size = dump.bytes.size();
  std::map<uint64_t, size_t> first_writer;
  for (size_t w = 0; w < writes.size(); ++w) {
    for (size_t i = 0; i < writes[w].new_bytes.size(); ++i) {
      first_writer.emplace(writes[w].address + i, w);
    }
  }
  std::vector<std::tuple<uint64_t, PatchLineRef, uint64_t, std::string, std::string>> differs;
  std::vector<std::tuple<uint64_t, size_t, PatchLineRef, uint64_t>> outside;
  std::vector<bool> unfit(patches);
  uint64_t needed = 0;
  for (size_t w = 0; w < writes.size(); ++w) {
    const Write& write = writes[w];
    const uint64_t first = write.address;
    const uint64_t last = first + write.Size() - 1;
    if (first >= base) needed = std::max(needed, last - base + 1);
    if (first < base || last - base >= size) {
      outside.emplace_back(first, w, write.at, last);
      unfit[write.at.patch] = true;
      continue;
    }
    if (write.old_bytes.empty()) continue;
    // Each run of the bytes no write before this one wrote.
    const auto unwritten = [&](size_t i) {
      const auto writer = first_writer.find(first + i);
      return writer == first_writer.end() || writer->second >= w;
    };
    for (size_t i = 0; i < write.old_bytes.size(); ++i) {
      if (!unwritten(i)) continue;
      const size_t from = i;
      while (i + 1 < write.old_bytes.size() && unwritten(i + 1)) ++i;
      const std::string expected = write.old_bytes.substr(from, i + 1 - from);
      const std::string has = dump.bytes.substr(first + from - base, i + 1 - from);
      if (expected != has) {
        differs.emplace_back(first + from, write.at, first + i, expected, has);
        unfit[write.at.patch] = true;
      }
    }
  }
  std::sort(differs.begin(), differs.end());
  std::sort(outside.begin(), outside.end());
  if (found.differs.size() != differs.size()) return "the firmware differences are not the model's";
  for (size_t i = 0; i < differs.size(); ++i) {
    const FirmwareMismatch& m = found.differs[i];
    if (std::tuple(uint64_t(m.first), m.line, uint64_t(m.last), std::string(m.expected),
                   std::string(m.firmware)) != differs[i]) {
      return "firmware difference " + std::to_string(i) + " is not the model's";
    }
  }
  if (found.outside.size() != outside.size()) return "the lines outside are not the model's";
  for (size_t i = 0; i < outside.size(); ++i) {
    const auto& [first, place, line, last] = outside[i];
    const OutsideFirmware& o = found.outside[i];
    if (o.first != first || !(o.line == line) || o.last != last) {
      return "line outside " + std::to_string(i) + " is not the model's";
    }
  }
  if (found.patches_fitting !=
      static_cast<uint64_t>(std::count(unfit.begin(), unfit.end(), false))) {
    return "the patches fitting the firmware are not the model's";
  }
  // Read to its end only when some write reaches past it; else at least as far as they reach.
  const uint64_t read = found.end - base;
  if (needed > size ? read != size : read < needed) {
    return "the dump was read as far as " + std::to_string(read) + " of " + std::to_string(size);
  }
  return "";
}

}  // namespace

std::string CheckPatchParse(std::string_view input) {
  if (input.empty()) return "";
  MemoryDisk disk;
  disk.SetReadPiece(ChunkFor(static_cast<unsigned char>(input[0])));
  PatchChecker whole;
  PatchChecker by_line;
  PatchChecker in_pieces;
  std::vector<Lines> patches;
  std::vector<std::array<uint64_t, kLineKinds>> kinds;
  std::vector<Write> writes;
  std::vector<std::string_view> pieces = SplitPatches(input.substr(1));
  std::string_view firmware_piece;
  if (static_cast<unsigned char>(input[0]) & kFirmwarePiece) {
    firmware_piece = pieces.back();
    pieces.pop_back();
  }
  for (const std::string_view bytes : pieces) {
    const std::string name = std::string("p").append(std::to_string(patches.size()));
    Lines split;
    TextLines lines(bytes);
    for (std::string_view line; lines.Next(line);) split.emplace_back(line);
    disk.files[name] = bytes;
    Lines read;
    if (std::string failed = ReadEach(disk, name, split.size(), read); !failed.empty()) {
      return failed;
    }
    if (std::string wrong = Compare(split, read, "split in memory"); !wrong.empty()) return wrong;
    if (std::string wrong = CheckCuts(read); !wrong.empty()) return wrong;
    kinds.emplace_back();
    if (std::string wrong =
            ReadPatch(static_cast<uint32_t>(patches.size()), read, kinds.back(), writes);
        !wrong.empty()) {
      return wrong;
    }
    // As a patch small enough to hold is read: parsed whole, then added in its turn.
    ParsedPatch parsed;
    parsed.Parse(name, bytes);
    whole.Add(parsed);
    by_line.BeginPatch(name);
    for (const std::string& line : read) by_line.AddLine(line);
    // As a patch too large to hold is read: its lines in the pieces the reads return.
    try {
      TextFile file(disk, name);
      FeedPatch(file.Reset(), name, in_pieces);
    } catch (const IoFailure& failure) {
      return Failed("reading in pieces", failure);
    }
    patches.push_back(std::move(read));
  }

  const CheckReport report = whole.Finish();
  if (!(by_line.Finish() == report)) return "fed line by line, the patches report otherwise";
  if (!(in_pieces.Finish() == report)) return "fed in pieces, the patches report otherwise";
  if (report.patches.size() != patches.size()) return "the report counts patches of its own";
  for (size_t p = 0; p < patches.size(); ++p) {
    if (report.patches[p].lines != kinds[p]) {
      return "patch " + std::to_string(p) + " counts kinds of lines of its own";
    }
  }
  if (report.Count(LineKind::kData) != writes.size()) return "the report counts ranges of its own";
  if (std::string wrong = CheckFindings(report, patches); !wrong.empty()) return wrong;
  size_t named = 0;
  for (const Write& write : writes) named += write.Size();
  if (named <= kModelBytes) {
    if (std::string wrong = CompareWithModel(report, Model(writes)); !wrong.empty()) return wrong;
  }

  const Dump dump = MakeDump(firmware_piece, writes);
  disk.files["firmware"] = dump.bytes;
  FirmwareReport found;
  try {
    found = CompareFirmware(report, disk, {"firmware", dump.base});
  } catch (const IoFailure& failure) {
    return Failed("reading the firmware", failure);
  }
  if (std::string wrong = CheckFirmwareShape(report, found, dump); !wrong.empty()) return wrong;
  return named <= kModelBytes ? CompareFirmwareWithModel(found, dump, writes, report.patches.size())
                              : "";
}

}  // namespace sheaf::fuzzing
