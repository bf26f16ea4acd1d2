#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "check/finding_records.h"
#include "check/firmware.h"
#include "check/patch_check.h"

namespace sheaf {

// The words of a check's text report, of the front end that shows it: its findings are the
// same facts in the same order whichever words they come in.
struct ReportWords {
  // Each finding's kind, with ": " after it.
  std::string_view overlap;
  std::string_view mismatch;
  std::string_view double_write;
  std::string_view malformed;
  std::string_view template_line;
  std::string_view not_understood;
  std::string_view open_comment;
  std::string_view left_on;
  std::string_view firmware_differs;
  std::string_view outside_firmware;
  // What stands between its facts.
  std::string_view and_word;
  std::string_view write;
  std::string_view expects;
  std::string_view at;
  std::string_view where;
  std::string_view wrote;
  std::string_view firmware_has;
  std::string_view writes;
  std::string_view firmware_ends;
  // Of what a patch's end leaves: a directive's state, a line continued.
  std::string_view left_enabled;
  std::string_view left_disabled;
  std::string_view left_continued;
  std::string_view (*malformation)(Malformation);
  std::string (*summary)(const CheckReport&, const FirmwareReport*);
};

// What a check's summary counts, in every report's words and in the JSON report alike.
struct SummaryCounts {
  uint64_t patches = 0;
  uint64_t byte_ranges = 0;
  uint64_t directives = 0;
  uint64_t overlaps = 0;
  uint64_t changed_old_bytes = 0;
  uint64_t written_twice = 0;
  uint64_t malformed = 0;
  uint64_t not_understood = 0;
  uint64_t templates = 0;
  uint64_t open_comments = 0;
  uint64_t left_on = 0;
  // With a firmware.
  bool against_firmware = false;
  uint64_t firmware_differences = 0;
  uint64_t outside_firmware = 0;
  uint64_t patches_fitting = 0;
};
SummaryCounts CountsOf(const CheckReport& report, const FirmwareReport* firmware);

// The command line's, which scripts read, and the window's.
const ReportWords& CliReportWords();
const ReportWords& WindowReportWords();

// The findings of a check, one a line in the report's order, then those against the firmware
// when there is one, then the summary line; each line ends with LF. `write` takes them in pieces
// of whole lines.
void WriteCheckReport(const std::function<void(std::string_view)>& write, const ReportWords& words,
                      const CheckReport& report, const FirmwareReport* firmware = nullptr);
// The findings of the lines the check could not read alone, in the report's order.
void WriteLineFindings(const std::function<void(std::string_view)>& write, const ReportWords& words,
                       const CheckReport& report);
// What writes a report's lines into `out`.
std::function<void(std::string_view)> StreamWriter(std::ostream& out);
// The same into a stream.
void PrintCheckReport(std::ostream& out, const ReportWords& words, const CheckReport& report,
                      const FirmwareReport* firmware = nullptr);

// The columns of a finding as the findings window shows them.
enum class FindingColumn { kKind, kAt, kOther, kAddresses, kDetail };
inline constexpr int kFindingColumns = 5;

class ReportLineMaker;

// A check's findings one by one, by their records, in the words of the front end that shows
// them: each as the report's line, or as the window's columns.
class FindingText {
 public:
  FindingText(const ReportWords& words, const CheckReport& report, const FirmwareReport* firmware);
  ~FindingText();
  FindingText(const FindingText&) = delete;
  FindingText& operator=(const FindingText&) = delete;

  // The report's line, without its line end.
  std::string Line(FindingRef ref) const;
  // A column: the kind, each line as PATCH:LINE, the bytes as FIRST–LAST, and the bytes expected
  // and found (or what else the line says: its problem and text, what it leaves on, where the
  // firmware ends).
  std::string Cell(FindingRef ref, FindingColumn column) const;
  // A patch as the report names it.
  const std::string& Name(uint32_t patch) const;

 private:
  const ReportWords& words_;
  const CheckReport& report_;
  const FirmwareReport* firmware_;
  std::unique_ptr<const ReportLineMaker> lines_;
};

// True when a merge of the patches checked would fail to flash or lose a patch's bytes, or
// would not fit the firmware.
bool HasConflicts(const CheckReport& report, const FirmwareReport* firmware = nullptr);

}  // namespace sheaf
