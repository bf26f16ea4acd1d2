/*
 * Turns a check report, and optionally a firmware report, into compact references to its findings
 * and back into the facts a findings view shows. FactsOf and PairOf resolve a reference against
 * the same reports it was built from, so those must match the records. PairsOf counts findings per
 * pair of patches, or per patch and firmware, and ranks the pairs.
 */
#include "check/finding_records.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

namespace sheaf {

namespace {

FindingRef Ref(FindingKind kind, uint64_t index) { return {static_cast<uint64_t>(kind), index}; }

template <class T>
void AddMeetings(LargeVector<FindingRef>& records, FindingKind kind, const FindingList<T>& list) {
  // Records each entry's meeting rather than its position in iteration, as FactsOf looks it up
  // with At.
  for (auto it = list.begin(); it != list.end(); ++it) records.push_back(Ref(kind, it.meeting()));
}

void AddLines(LargeVector<FindingRef>& records, FindingKind kind,
              const std::vector<LineFinding>& lines) {
  // Line findings are plain vectors, so the index is the position FactsOf reads back.
  for (size_t i = 0; i < lines.size(); ++i) records.push_back(Ref(kind, i));
}

// Any kind besides kMalformed and kTemplate maps to not_understood; only the three line kinds
// reach here.
const std::vector<LineFinding>& LineList(const CheckReport& report, FindingKind kind) {
  switch (kind) {
    case FindingKind::kMalformed:
      return report.malformed;
    case FindingKind::kTemplate:
      return report.templates;
    default:
      return report.not_understood;
  }
}

// The line of what a patch's end leaves on, at its place.
uint64_t LeftOnLine(const LeftOpen& left, uint64_t place) {
  // Places below kDirectives.size() are directives, and the one after them is the continued last
  // line; a line of zero means nothing is left on.
  return place < kDirectives.size() ? left.directive_lines[place] : left.continued_line;
}

// Orders two patch places so the same patches give one pair either way, e.g. (5, 2) becomes (2,
// 5).
PatchPair Between(uint32_t a, uint32_t b) { return {std::min(a, b), std::max(a, b)}; }

}  // namespace

LargeVector<FindingRef> FindingRecords(const CheckReport& report, const FirmwareReport* firmware) {
  LargeVector<FindingRef> records;
  size_t count = report.overlaps.size() + report.mismatches.size() + report.double_writes.size() +
                 report.malformed.size() + report.templates.size() + report.not_understood.size() +
                 report.OpenComments() + report.LeftOn();
  if (firmware) count += firmware->differs.size() + firmware->outside.size();
  // Made to size at once: a vector that grows would hold its old and new blocks at its peak.
  records.reserve(count);
  AddMeetings(records, FindingKind::kOverlap, report.overlaps);
  AddMeetings(records, FindingKind::kMismatch, report.mismatches);
  AddMeetings(records, FindingKind::kDoubleWrite, report.double_writes);
  AddLines(records, FindingKind::kMalformed, report.malformed);
  AddLines(records, FindingKind::kTemplate, report.templates);
  AddLines(records, FindingKind::kNotUnderstood, report.not_understood);
  for (uint32_t i = 0; i < report.patches.size(); ++i) {
    // A comment_line of zero means the patch ends with no comment open; the record's index is the
    // patch itself.
    if (report.patches[i].left_open.comment_line != 0) {
      records.push_back(Ref(FindingKind::kOpenComment, i));
    }
  }
  for (uint32_t i = 0; i < report.patches.size(); ++i) {
    for (uint64_t place = 0; place < kLeftOnPlaces; ++place) {
      if (LeftOnLine(report.patches[i].left_open, place) != 0) {
        // Packs patch and place into one index, e.g. with kLeftOnPlaces of 5, patch 3 at place 2
        // is 17, which FactsOf splits back by / and %.
        records.push_back(Ref(FindingKind::kLeftOn, i * kLeftOnPlaces + place));
      }
    }
  }
  if (firmware) {
    for (size_t i = 0; i < firmware->differs.size(); ++i) {
      records.push_back(Ref(FindingKind::kFirmwareDiffers, i));
    }
    for (size_t i = 0; i < firmware->outside.size(); ++i) {
      records.push_back(Ref(FindingKind::kOutsideFirmware, i));
    }
  }
  return records;
}

// The firmware kinds dereference `firmware`, so it must be the report FindingRecords was given.
FindingFacts FactsOf(const CheckReport& report, const FirmwareReport* firmware, FindingRef ref) {
  FindingFacts facts;
  const auto range = [&facts](uint32_t first, uint32_t last) {
    facts.has_range = true;
    facts.first = first;
    facts.last = last;
  };
  switch (ref.Kind()) {
    case FindingKind::kOverlap:
    case FindingKind::kDoubleWrite: {
      const FindingList<Overwrite>& list =
          ref.Kind() == FindingKind::kOverlap ? report.overlaps : report.double_writes;
      const Overwrite o = list.At(ref.index);
      facts.at = o.earlier;
      facts.other = o.later;
      range(o.first, o.last);
      break;
    }
    case FindingKind::kMismatch: {
      const OldBytesMismatch m = report.mismatches.At(ref.index);
      facts.at = m.expecter;
      facts.other = m.writer;
      range(m.first, m.last);
      facts.expected = m.expected;
      facts.found = m.written;
      break;
    }
    case FindingKind::kMalformed:
    case FindingKind::kTemplate:
    case FindingKind::kNotUnderstood:
      facts.at = LineList(report, ref.Kind())[ref.index].at;
      break;
    case FindingKind::kOpenComment:
      facts.at = {static_cast<uint32_t>(ref.index),
                  report.patches[ref.index].left_open.comment_line};
      break;
    case FindingKind::kLeftOn: {
      // The quotient is the patch and the remainder the place, undoing the packing of
      // FindingRecords.
      const auto patch = static_cast<uint32_t>(ref.index / kLeftOnPlaces);
      facts.at = {patch, LeftOnLine(report.patches[patch].left_open, ref.index % kLeftOnPlaces)};
      break;
    }
    case FindingKind::kFirmwareDiffers: {
      const FirmwareMismatch& m = firmware->differs[ref.index];
      facts.at = m.line;
      range(m.first, m.last);
      facts.expected = m.expected;
      facts.found = m.firmware;
      break;
    }
    case FindingKind::kOutsideFirmware: {
      const OutsideFirmware& o = firmware->outside[ref.index];
      facts.at = o.line;
      range(o.first, o.last);
      break;
    }
  }
  return facts;
}

std::optional<PatchPair> PairOf(const CheckReport& report, const FirmwareReport* firmware,
                                FindingRef ref) {
  const FindingFacts lines = FactsOf(report, firmware, ref);
  switch (ref.Kind()) {
    case FindingKind::kOverlap:
    case FindingKind::kMismatch:
    case FindingKind::kDoubleWrite:
      // FactsOf sets `other` for the three meeting kinds, and it is read here.
      return Between(lines.at.patch, lines.other->patch);
    case FindingKind::kFirmwareDiffers:
    case FindingKind::kOutsideFirmware:
      // kFirmware is UINT32_MAX, so as `later` it keeps earlier no greater than later.
      return PatchPair{lines.at.patch, PatchPair::kFirmware};
    default:
      return std::nullopt;
  }
}

std::vector<PatchPair> PairsOf(const CheckReport& report, const FirmwareReport* firmware) {
  std::vector<PatchPair> pairs;
  std::unordered_map<uint64_t, size_t> place;
  const auto pair_of = [&pairs, &place](PatchPair between) -> PatchPair& {
    // Keys a pair by both places, earlier in the high 32 bits, e.g. (2, 5) is 2 << 32 | 5.
    const uint64_t key = uint64_t{between.earlier} << 32 | between.later;
    // The pair's future position is stored only for a new key, so each pair is appended once and
    // later findings add to its counts.
    const auto [at, added] = place.try_emplace(key, pairs.size());
    if (added) pairs.push_back(between);
    return pairs[at->second];
  };
  for (const Overwrite o : report.overlaps) {
    ++pair_of(Between(o.earlier.patch, o.later.patch)).overlaps;
  }
  for (const OldBytesMismatch m : report.mismatches) {
    ++pair_of(Between(m.writer.patch, m.expecter.patch)).changed_old_bytes;
  }
  for (const Overwrite o : report.double_writes) {
    ++pair_of(Between(o.earlier.patch, o.later.patch)).written_twice;
  }
  if (firmware) {
    for (const FirmwareMismatch& m : firmware->differs) {
      ++pair_of({m.line.patch, PatchPair::kFirmware}).firmware_differences;
    }
    for (const OutsideFirmware& o : firmware->outside) {
      ++pair_of({o.line.patch, PatchPair::kFirmware}).outside_firmware;
    }
  }
  const auto worst = [](const PatchPair& p) {
    // A pair with one changed old byte range outranks one with 100 overlaps.
    return std::make_tuple(p.changed_old_bytes + p.firmware_differences + p.outside_firmware,
                           p.overlaps, p.written_twice);
  };
  std::sort(pairs.begin(), pairs.end(), [&worst](const PatchPair& a, const PatchPair& b) {
    const auto wa = worst(a), wb = worst(b);
    if (wa != wb) return wa > wb;
    // Ties fall back to feed order, so pairs alike in counts have a fixed order.
    return std::tie(a.earlier, a.later) < std::tie(b.earlier, b.later);
  });
  return pairs;
}

}  // namespace sheaf
