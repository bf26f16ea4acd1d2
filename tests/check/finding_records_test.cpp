/*
 * Tests how checked patches are grouped into pairs and how each finding becomes a record. A test
 * helper checks the named patches into a CheckReport. PairsOf ranks the pairs of patches from that
 * report, and from a firmware report if one is given. FindingRecords lists the findings; FactsOf
 * gives each record's place, its other place, its range and its bytes, and PairOf gives the pair
 * it belongs to. The last test sums the records of each pair and compares the sum with that pair's
 * counts.
 */
#include "check/finding_records.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "checked_patches.h"
#include "finding_text.h"
#include "hex_bytes.h"

namespace sheaf {
namespace {

using Lines = std::vector<std::string>;
using Patches = std::vector<std::pair<std::string, std::string>>;
using test_support::Hex;
using test_support::HexBytes;
using test_support::Where;

CheckReport Check(const test_support::NamedPatches& patches) {
  return test_support::CheckedPatches(patches);
}

std::string Name(const CheckReport& report, uint32_t patch) {
  // PatchPair::kFirmware marks the firmware side of a pair rather than an index, so it must be
  // tested before report.patches is indexed.
  return patch == PatchPair::kFirmware ? "firmware" : report.patches[patch].name;
}

// "a.vkp b.vkp 1/2/3/4/5": overlaps, changed old bytes, written twice, firmware differences,
// lines outside.
Lines PairTexts(const CheckReport& report, const std::vector<PatchPair>& pairs) {
  Lines texts;
  for (const PatchPair& p : pairs) {
    texts.push_back(Name(report, p.earlier) + " " + Name(report, p.later) + " " +
                    std::to_string(p.overlaps) + "/" + std::to_string(p.changed_old_bytes) + "/" +
                    std::to_string(p.written_twice) + "/" + std::to_string(p.firmware_differences) +
                    "/" + std::to_string(p.outside_firmware));
  }
  return texts;
}

struct PairsCase {
  const char* name;
  Patches patches;
  Lines pairs;
};

const PairsCase kPairsCases[] = {
    {"None", {{"a.vkp", "0001: 01"}, {"b.vkp", "0002: 02\n0003: 0z"}}, {}},
    // Counted by ranges: a.vkp's two lines meet b.vkp's over two pieces.
    {"OverlapsCountedByRange",
     {{"a.vkp", "0001: 01\n0005: 05"}, {"b.vkp", "0001: 01\n0005: 05"}},
     {"a.vkp b.vkp 2/0/0/0/0"}},
    // Changed old bytes rank above any number of overlaps; a patch against itself is a pair.
    {"WorstFirst",
     {{"a.vkp", "0001: 01020304"},
      {"b.vkp", "0001: 05\n0002: 06\n0003: 07"},
      {"c.vkp", "0010: 01\n0010: 02"},
      {"d.vkp", "0003: 00 09"}},
     {"b.vkp d.vkp 1/1/0/0/0", "a.vkp b.vkp 3/0/0/0/0", "c.vkp c.vkp 0/0/1/0/0"}},
    // Alike in their counts, pairs come in the order of their patches.
    {"TiesInPatchOrder",
     {{"a.vkp", "0001: 01"}, {"b.vkp", "0009: 01"}, {"c.vkp", "0009: 02"}, {"d.vkp", "0001: 02"}},
     {"a.vkp d.vkp 1/0/0/0/0", "b.vkp c.vkp 1/0/0/0/0"}},
};

class PairsTest : public ::testing::TestWithParam<PairsCase> {};

TEST_P(PairsTest, ListsEachPairOnceWorstFirst) {
  const CheckReport report = Check(GetParam().patches);
  // With no firmware report, the pairs come only from the findings of the patches among
  // themselves.
  EXPECT_EQ(PairTexts(report, PairsOf(report, nullptr)), GetParam().pairs);
}

INSTANTIATE_TEST_SUITE_P(Check, PairsTest, ::testing::ValuesIn(kPairsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The records are the report's findings in its order, each of its pair: a pair's counts are
// the records between its patches.
TEST(FindingRecordsTest, HoldEveryFindingInReportOrderWithItsPair) {
  const CheckReport report = Check({{"a.vkp", "0001: 0102\n0009: 1\n#pragma enable old_equal_ff"},
                                    {"b.vkp", "0002: 00 05\n/* open"},
                                    {"c.vkp", "0020: 01\n0020: 02"}});
  FirmwareReport firmware;
  firmware.differs.push_back({{0, 1}, 1, 2, "\x01", "\x09"});
  firmware.outside.push_back({{2, 2}, 0x20, 0x20});

  const LargeVector<FindingRef> records = FindingRecords(report, &firmware);

  Lines seen;
  for (const FindingRef ref : records) {
    const FindingFacts lines = FactsOf(report, &firmware, ref);
    // Each record prints as its kind's number and its place, then its other place, its range and
    // its expected/found bytes, each only when it has one.
    std::string text = std::to_string(ref.kind) + " " + Where(report, lines.at);
    if (lines.other) text += " " + Where(report, *lines.other);
    if (lines.has_range) text += " " + Hex(lines.first) + "-" + Hex(lines.last);
    if (!lines.expected.empty())
      text += " " + HexBytes(lines.expected) + "/" + HexBytes(lines.found);
    seen.push_back(text);
  }
  EXPECT_EQ(seen, (Lines{"0 a.vkp:1 b.vkp:1 2-2", "1 b.vkp:1 a.vkp:1 2-2 00/02",
                         "2 c.vkp:1 c.vkp:2 20-20", "3 a.vkp:2", "6 b.vkp:2", "7 a.vkp:3",
                         "8 a.vkp:1 1-2 01/09", "9 c.vkp:2 20-20"}));

  const std::vector<PatchPair> pairs = PairsOf(report, &firmware);
  EXPECT_EQ(PairTexts(report, pairs), (Lines{"a.vkp b.vkp 1/1/0/0/0", "a.vkp firmware 0/0/0/1/0",
                                             "c.vkp firmware 0/0/0/0/1", "c.vkp c.vkp 0/0/1/0/0"}));
  for (const PatchPair& pair : pairs) {
    uint64_t between = 0;
    for (const FindingRef ref : records) {
      const std::optional<PatchPair> of = PairOf(report, &firmware, ref);
      // A bool adds one only when the record maps to a pair with the same two patches as this one.
      between += of && of->SamePatches(pair);
    }
    EXPECT_EQ(between, pair.overlaps + pair.changed_old_bytes + pair.written_twice +
                           pair.firmware_differences + pair.outside_firmware)
        << Name(report, pair.earlier) << " " << Name(report, pair.later);
  }
}

}  // namespace
}  // namespace sheaf
