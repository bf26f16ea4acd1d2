#include "patch_checks.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "check/feed_patch.h"
#include "check/patch_check.h"
#include "check_tools.h"
#include "disk/io_failure.h"
#include "memory_disk.h"
#include "text/text_lines.h"

namespace sheaf::fuzzing {

namespace {

using Lines = std::vector<std::string>;

constexpr std::string_view kPatchBreak = "\x1A\x1A";
// The byte-by-byte model runs where no more bytes than this are written.
constexpr size_t kModelBytes = 1 << 14;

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
  std::string old_bytes;
  std::string new_bytes;
};

// What the reader makes of each line of a patch, checked for itself, with the data lines'
// writes added to `writes`; "" when each line is of one kind and well formed.
std::string ReadPatch(uint32_t patch, const Lines& lines, std::array<uint64_t, kLineKinds>& kinds,
                      std::vector<Write>& writes) {
  PatchLineReader reader;
  for (size_t i = 0; i < lines.size(); ++i) {
    const PatchLine& line = reader.Read(lines[i]);
    const auto kind = static_cast<size_t>(line.kind);
    if (kind >= kLineKinds) return "line " + std::to_string(i + 1) + " is of no kind";
    ++kinds[kind];
    if ((line.kind == LineKind::kMalformed) != (line.malformation != Malformation::kNone)) {
      return "line " + std::to_string(i + 1) + " has a reason only a malformed line has";
    }
    if (line.kind != LineKind::kData) continue;
    const uint64_t size = line.new_bytes.size();
    if (size == 0 || (!line.old_bytes.empty() && line.old_bytes.size() != size) ||
        line.address + size - 1 > UINT32_MAX) {
      return "data line " + std::to_string(i + 1) + " is out of shape: " + Quoted(lines[i]);
    }
    writes.push_back(
        {{patch, i + 1}, line.address, std::string(line.old_bytes), std::string(line.new_bytes)});
  }
  if (reader.LinesRead() != lines.size()) return "the reader counts lines of its own";
  return "";
}

struct ModelReport {
  std::vector<Overwrite> overlaps;
  std::vector<Overwrite> double_writes;
  std::vector<std::tuple<PatchLineRef, PatchLineRef, uint32_t, uint32_t, std::string, std::string>>
      mismatches;
};

// The writes done one after another on a map of bytes: each byte overwritten, the write that
// was there before it, gathered into runs of the same two writes at consecutive addresses.
ModelReport Model(const std::vector<Write>& writes) {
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
  std::map<uint64_t, std::pair<size_t, char>> bytes;
  std::vector<Met> met;
  for (size_t w = 0; w < writes.size(); ++w) {
    const Write& write = writes[w];
    for (size_t i = 0; i < write.new_bytes.size(); ++i) {
      const uint64_t address = uint64_t(write.address) + i;
      const auto found = bytes.find(address);
      if (found != bytes.end()) {
        const char expected = write.old_bytes.empty() ? found->second.second : write.old_bytes[i];
        met.push_back({found->second.first, w, address, expected, found->second.second});
      }
      bytes[address] = {w, write.new_bytes[i]};
    }
  }
  std::sort(met.begin(), met.end());
  ModelReport model;
  for (size_t begin = 0, end; begin < met.size(); begin = end) {
    std::string expected;
    std::string written;
    for (end = begin; end < met.size() && met[end].earlier == met[begin].earlier &&
                      met[end].later == met[begin].later &&
                      met[end].address == met[begin].address + (end - begin);
         ++end) {
      expected += met[end].expected;
      written += met[end].written;
    }
    const Write& a = writes[met[begin].earlier];
    const Write& b = writes[met[begin].later];
    const Overwrite overwrite{a.at, b.at, static_cast<uint32_t>(met[begin].address),
                              static_cast<uint32_t>(met[end - 1].address)};
    (a.at.patch == b.at.patch ? model.double_writes : model.overlaps).push_back(overwrite);
    if (expected != written) {
      model.mismatches.emplace_back(a.at, b.at, overwrite.first, overwrite.last, expected, written);
    }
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
  for (const std::string_view bytes : SplitPatches(input.substr(1))) {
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
  size_t written = 0;
  for (const Write& write : writes) written += write.new_bytes.size();
  return written <= kModelBytes ? CompareWithModel(report, Model(writes)) : "";
}

}  // namespace sheaf::fuzzing
