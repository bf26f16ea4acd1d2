#include "words/check_report.h"

#include <charconv>
#include <string>
#include <vector>

#include "base/display_text.h"
#include "words/chunked_output.h"
#include "words/hex_text.h"
#include "words/report_order.h"
#include "words/words.h"

namespace sheaf {

namespace {

void PutRange(std::string& out, uint32_t first, uint32_t last) {
  PutAddress(out, first);
  out += texts::kCheckRangeDash;
  PutAddress(out, last);
}

// Findings come by the hundred thousand: each is put together in one buffer, which goes out in
// large writes, and each patch's name is made readable once.
class Printer {
 public:
  Printer(const std::function<void(std::string_view)>& write, const ReportWords& words,
          const CheckReport& report)
      : out_(write), buffer_(out_.text()), words_(words), report_(report) {
    for (const PatchSummary& patch : report.patches) names_.push_back(ShownOneLine(patch.name));
  }

  void Overwrites(std::string_view kind, const FindingList<Overwrite>& overwrites) {
    for (const Overwrite o : overwrites) {
      buffer_ += kind;
      PutLine(o.earlier);
      buffer_ += words_.and_word;
      PutLine(o.later);
      buffer_ += words_.write;
      PutRange(buffer_, o.first, o.last);
      EndLine();
    }
  }

  void Mismatches() {
    for (const OldBytesMismatch m : report_.mismatches) {
      PutExpected(words_.mismatch, m.expecter, m.expected, m.first, m.last);
      buffer_ += words_.where;
      PutLine(m.writer);
      buffer_ += words_.wrote;
      PutHex(buffer_, m.written);
      EndLine();
    }
  }

  void Lines(std::string_view kind, const std::vector<LineFinding>& findings) {
    for (const LineFinding& f : findings) {
      buffer_ += kind;
      PutLine(f.at);
      buffer_ += ": ";
      if (f.malformation != Malformation::kNone) {
        buffer_ += words_.malformation(f.malformation);
        buffer_ += ": ";
      }
      // A long line is cut where the finding stopped keeping it, and shown to a whole character.
      const bool cut = f.size > f.text.size();
      buffer_ += ShownOneLine(cut ? WholeCharacters(f.text) : f.text);
      if (cut) buffer_ += "...";
      EndLine();
    }
  }

  void Firmware(const FirmwareReport& firmware) {
    for (const FirmwareMismatch& m : firmware.differs) {
      PutExpected(words_.firmware_differs, m.line, m.expected, m.first, m.last);
      buffer_ += words_.firmware_has;
      PutHex(buffer_, m.firmware);
      EndLine();
    }
    for (const OutsideFirmware& o : firmware.outside) {
      buffer_ += words_.outside_firmware;
      PutLine(o.line);
      buffer_ += words_.writes;
      PutRange(buffer_, o.first, o.last);
      buffer_ += words_.firmware_ends;
      PutAddress(buffer_, firmware.end);
      EndLine();
    }
  }

  void OpenComments() {
    for (uint32_t i = 0; i < report_.patches.size(); ++i) {
      const uint64_t line = report_.patches[i].left_open.comment_line;
      if (line == 0) continue;
      buffer_ += words_.open_comment;
      PutLine({i, line});
      EndLine();
    }
  }

  void LeftOn() {
    for (uint32_t i = 0; i < report_.patches.size(); ++i) {
      const LeftOpen& left = report_.patches[i].left_open;
      for (size_t d = 0; d < kDirectives.size(); ++d) {
        if (left.directive_lines[d] == 0) continue;
        PutLeftOn({i, left.directive_lines[d]});
        buffer_ += kDirectives[d].name;
        buffer_ += kDirectives[d].enabled_at_start ? words_.left_disabled : words_.left_enabled;
        EndLine();
      }
      if (left.continued_line == 0) continue;
      PutLeftOn({i, left.continued_line});
      buffer_ += words_.left_continued;
      EndLine();
    }
  }

  void Summary(const FirmwareReport* firmware) {
    buffer_ += words_.summary(report_, firmware);
    EndLine();
  }

 private:
  // The start of a finding of old bytes: "KIND PATCH:LINE expects BYTES at RANGE".
  void PutExpected(std::string_view kind, const PatchLineRef& at, std::string_view expected,
                   uint32_t first, uint32_t last) {
    buffer_ += kind;
    PutLine(at);
    buffer_ += words_.expects;
    PutHex(buffer_, expected);
    buffer_ += words_.at;
    PutRange(buffer_, first, last);
  }

  void PutLeftOn(const PatchLineRef& at) {
    buffer_ += words_.left_on;
    PutLine(at);
    buffer_ += ": ";
  }

  void PutLine(const PatchLineRef& at) {
    buffer_ += names_[at.patch];
    char number[21] = {':'};
    buffer_.append(number, std::to_chars(number + 1, number + sizeof number, at.line).ptr);
  }

  void EndLine() {
    buffer_ += '\n';
    out_.LineDone();
  }

  ChunkedOutput out_;
  std::string& buffer_;
  const ReportWords& words_;
  const CheckReport& report_;
  std::vector<std::string> names_;
};

}  // namespace

SummaryCounts CountsOf(const CheckReport& report, const FirmwareReport* firmware) {
  SummaryCounts counts;
  counts.patches = report.patches.size();
  counts.byte_ranges = report.Count(LineKind::kData);
  counts.directives = report.Count(LineKind::kDirective);
  counts.overlaps = report.overlaps.size();
  counts.changed_old_bytes = report.mismatches.size();
  counts.written_twice = report.double_writes.size();
  counts.malformed = report.Count(LineKind::kMalformed);
  counts.not_understood = report.Count(LineKind::kNotUnderstood);
  counts.templates = report.Count(LineKind::kTemplate);
  counts.open_comments = report.OpenComments();
  counts.left_on = report.LeftOn();
  if (firmware) {
    counts.against_firmware = true;
    counts.firmware_differences = firmware->differs.size();
    counts.outside_firmware = firmware->outside.size();
    counts.patches_fitting = firmware->patches_fitting;
  }
  return counts;
}

const ReportWords& CliReportWords() {
  using namespace texts;
  static const ReportWords words = {
      .overlap = kCheckOverlap,
      .mismatch = kCheckMismatch,
      .double_write = kCheckDoubleWrite,
      .malformed = kCheckMalformed,
      .template_line = kCheckTemplate,
      .not_understood = kCheckNotUnderstood,
      .open_comment = kCheckOpenComment,
      .left_on = kCheckLeftOn,
      .firmware_differs = kCheckFirmwareDiffers,
      .outside_firmware = kCheckOutsideFirmware,
      .and_word = kCheckAnd,
      .write = kCheckWrite,
      .expects = kCheckExpects,
      .at = kCheckAt,
      .where = kCheckWhere,
      .wrote = kCheckWrote,
      .firmware_has = kCheckFirmwareHas,
      .writes = kCheckWrites,
      .firmware_ends = kCheckFirmwareEnds,
      .left_enabled = kCheckLeftEnabled,
      .left_disabled = kCheckLeftDisabled,
      .left_continued = kCheckLeftContinued,
      .malformation = MalformationWords,
      .summary = CheckSummary,
  };
  return words;
}

const ReportWords& WindowReportWords() {
  using namespace texts;
  static const ReportWords words = {
      .overlap = kFindingOverlap,
      .mismatch = kFindingMismatch,
      .double_write = kFindingDoubleWrite,
      .malformed = kFindingMalformed,
      .template_line = kFindingTemplate,
      .not_understood = kFindingNotUnderstood,
      .open_comment = kFindingOpenComment,
      .left_on = kFindingLeftOn,
      .firmware_differs = kFindingFirmwareDiffers,
      .outside_firmware = kFindingOutsideFirmware,
      .and_word = kFindingAnd,
      .write = kFindingWrite,
      .expects = kFindingExpects,
      .at = kFindingAt,
      .where = kFindingWhere,
      .wrote = kFindingWrote,
      .firmware_has = kFindingFirmwareHas,
      .writes = kFindingWrites,
      .firmware_ends = kFindingFirmwareEnds,
      .left_enabled = kFindingLeftEnabled,
      .left_disabled = kFindingLeftDisabled,
      .left_continued = kFindingLeftContinued,
      .malformation = FindingMalformationWords,
      .summary = FindingsSummary,
  };
  return words;
}

void WriteCheckReport(const std::function<void(std::string_view)>& write, const ReportWords& words,
                      const CheckReport& report, const FirmwareReport* firmware) {
  Printer printer(write, words, report);
  PrintInReportOrder(printer, words, report, firmware);
  printer.Summary(firmware);
}

void WriteLineFindings(const std::function<void(std::string_view)>& write, const ReportWords& words,
                       const CheckReport& report) {
  Printer printer(write, words, report);
  PrintLineFindings(printer, words, report);
}

std::function<void(std::string_view)> StreamWriter(std::ostream& out) {
  return [&out](std::string_view lines) {
    out.write(lines.data(), static_cast<std::streamsize>(lines.size()));
  };
}

void PrintCheckReport(std::ostream& out, const ReportWords& words, const CheckReport& report,
                      const FirmwareReport* firmware) {
  WriteCheckReport(StreamWriter(out), words, report, firmware);
}

bool HasConflicts(const CheckReport& report, const FirmwareReport* firmware) {
  return !report.overlaps.empty() || !report.mismatches.empty() ||
         (firmware && (!firmware->differs.empty() || !firmware->outside.empty()));
}

}  // namespace sheaf
