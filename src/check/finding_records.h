#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/large_allocator.h"
#include "check/firmware.h"
#include "check/patch_check.h"

namespace sheaf {

// The kinds of finding, in the report's order.
enum class FindingKind : uint8_t {
  kOverlap,
  kMismatch,
  kDoubleWrite,
  kMalformed,
  kTemplate,
  kNotUnderstood,
  kOpenComment,
  kLeftOn,
  kFirmwareDiffers,
  kOutsideFirmware,
};

// One finding by where the check keeps it, in 8 bytes, as findings come by the million: its kind
// and its place in that kind's list (a meeting for the overwrites and mismatches, a patch for
// what a patch's end leaves open, times kLeftOnPlaces for what it leaves on).
struct FindingRef {
  uint64_t kind : 8;
  uint64_t index : 56;
  FindingKind Kind() const { return static_cast<FindingKind>(kind); }
};
static_assert(sizeof(FindingRef) == 8);

// Of each patch, a place for each directive left changed and one for a last line continued.
inline constexpr uint64_t kLeftOnPlaces = kDirectives.size() + 1;

// Every finding of a check, then those against the firmware, in the report's order.
LargeVector<FindingRef> FindingRecords(const CheckReport& report, const FirmwareReport* firmware);

// What a finding names, by which the findings window shows and sorts it: its lines, as it names
// them first (an overwrite's earlier line then its later, a mismatch's line that expects then
// the one that wrote; `other` absent where it names one line), the bytes it speaks of, and the
// old bytes expected there and those found (written by the other line, or in the firmware).
struct FindingFacts {
  PatchLineRef at;
  std::optional<PatchLineRef> other;
  bool has_range = false;
  uint32_t first = 0;
  uint32_t last = 0;
  std::string_view expected;
  std::string_view found;
};
FindingFacts FactsOf(const CheckReport& report, const FirmwareReport* firmware, FindingRef ref);

// Two patches that findings set against each other, each by its place in feed order: `earlier`
// is never after `later`, both are one patch for a patch whose own lines meet, and `later` is
// kFirmware for a patch against the firmware.
struct PatchPair {
  static constexpr uint32_t kFirmware = UINT32_MAX;
  uint32_t earlier = 0;
  uint32_t later = 0;
  // How many ranges of each kind lie between them.
  uint64_t overlaps = 0;
  uint64_t changed_old_bytes = 0;
  uint64_t written_twice = 0;
  uint64_t firmware_differences = 0;
  uint64_t outside_firmware = 0;
  bool SamePatches(const PatchPair& other) const {
    return earlier == other.earlier && later == other.later;
  }
  bool operator==(const PatchPair&) const = default;
};

// The pair a finding is between; none for a finding of a line alone (a line not read, what a
// patch's end leaves).
std::optional<PatchPair> PairOf(const CheckReport& report, const FirmwareReport* firmware,
                                FindingRef ref);

// Every pair with findings between them, worst first: by the ranges that would keep the merge
// from flashing (old bytes changed, bytes unlike the firmware's, lines outside it), then by
// those whose bytes a later patch overwrites, then by bytes a patch writes twice; pairs alike in
// those in the order of their patches.
std::vector<PatchPair> PairsOf(const CheckReport& report, const FirmwareReport* firmware);

}  // namespace sheaf
