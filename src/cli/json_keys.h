#pragma once

// The key names of the check's and the writes' JSON reports, all in one place: scripts depend on
// them.
namespace sheaf::json_keys {

inline constexpr char kFindings[] = "findings";
inline constexpr char kWrites[] = "writes";
inline constexpr char kPairs[] = "pairs";
inline constexpr char kSummary[] = "summary";
inline constexpr char kStatus[] = "status";
inline constexpr char kMeaning[] = "meaning";

// A finding's kind, by FindingKind (check/finding_records.h), in its order.
inline constexpr const char* kFindingKinds[] = {
    "overlap",          "old bytes changed", "written twice",        "malformed",
    "template",         "not understood",    "comment never closed", "left on",
    "firmware differs", "outside firmware",
};

// A finding's.
inline constexpr char kKind[] = "kind";
inline constexpr char kEarlier[] = "earlier";
inline constexpr char kLater[] = "later";
inline constexpr char kAt[] = "at";
inline constexpr char kWriter[] = "writer";
inline constexpr char kFirst[] = "first";
inline constexpr char kLast[] = "last";
inline constexpr char kExpected[] = "expected";
inline constexpr char kWritten[] = "written";
inline constexpr char kFirmware[] = "firmware";
inline constexpr char kEnds[] = "ends";
inline constexpr char kProblem[] = "problem";
// Of what a patch's end leaves: a directive and its state, or a line continued.
inline constexpr char kDirective[] = "directive";
inline constexpr char kState[] = "state";
inline constexpr char kEnabled[] = "enabled";
inline constexpr char kDisabled[] = "disabled";
inline constexpr char kContinued[] = "continued";
inline constexpr char kText[] = "text";
inline constexpr char kLength[] = "length";

// A write's, beside its line.
inline constexpr char kAddress[] = "address";
inline constexpr char kOld[] = "old";
inline constexpr char kNew[] = "new";

// A line's, and a pair's patch.
inline constexpr char kPatch[] = "patch";
// A pair's other patch, or, for a patch against the firmware, kFirmware as true.
inline constexpr char kOther[] = "other";
inline constexpr char kLine[] = "line";

// Beside a text that is not valid UTF-8, after its key: its bytes in hexadecimal.
inline constexpr char kBytesSuffix[] = "_bytes";

// The summary's.
inline constexpr char kPatches[] = "patches";
inline constexpr char kByteRanges[] = "byte_ranges";
inline constexpr char kDirectives[] = "directives";
inline constexpr char kOverlaps[] = "overlaps";
inline constexpr char kChangedOldBytes[] = "changed_old_bytes";
inline constexpr char kWrittenTwice[] = "written_twice";
inline constexpr char kWritesListed[] = "writes";
inline constexpr char kMalformed[] = "malformed";
inline constexpr char kNotUnderstood[] = "not_understood";
inline constexpr char kTemplates[] = "templates";
inline constexpr char kLeftOn[] = "left_on";
inline constexpr char kCommentsNeverClosed[] = "comments_never_closed";
inline constexpr char kFirmwareDifferences[] = "firmware_differences";
inline constexpr char kOutsideFirmware[] = "outside_firmware";
inline constexpr char kPatchesFitting[] = "patches_fitting_firmware";

}  // namespace sheaf::json_keys
