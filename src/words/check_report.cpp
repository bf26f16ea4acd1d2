/*
 * Turns a CheckReport, and optionally a FirmwareReport, into lines of findings. ReportLineMaker
 * formats one finding onto the end of a string and works out each patch's shown name once. Printer
 * sends every finding through it into the text of a ChunkedOutput, ending each with LF, in the
 * order PrintInReportOrder chooses, and adds the summary last. FindingText formats a single
 * finding on demand, as a whole line or as one table cell. The wording comes from a ReportWords
 * set, English for the command line or Russian for the window, so the same code writes both.
 */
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

// First, the words' dash, then last: first 0x10 and last 0x1F give 0x00000010, the dash,
// 0x0000001F.
void PutRange(std::string& out, uint32_t first, uint32_t last) {
  PutAddress(out, first);
  out += words::kCheckRangeDash;
  PutAddress(out, last);
}

}  // namespace

// Each finding's line, without its line end, put at the end of a text; each patch's name is made
// readable once.
class ReportLineMaker {
 public:
  // Works out every patch's shown name up front, so names_ holds one entry per report patch,
  // indexed by patch number. The words and the report are held by reference and must outlive the
  // maker.
  ReportLineMaker(const ReportWords& words, const CheckReport& report)
      : words_(words), report_(report) {
    for (const PatchSummary& patch : report.patches) names_.push_back(ShownOneLine(patch.name));
  }

  // names_ is indexed without a check, so `patch` must be below the number of patches the report
  // held when the maker was built.
  const std::string& Name(uint32_t patch) const { return names_[patch]; }
  // Each of the three line-finding kinds has its own list. Any kind other than kMalformed or
  // kTemplate gets not_understood, so every caller here passes only these three.
  const std::vector<LineFinding>& LineFindings(FindingKind kind) const {
    return kind == FindingKind::kMalformed  ? report_.malformed
           : kind == FindingKind::kTemplate ? report_.templates
                                            : report_.not_understood;
  }
  // Indexed by the enumerator's value, so the order of this array must follow FindingKind's order.
  // FindingText::Cell drops the last two characters of these words.
  std::string_view KindWords(FindingKind kind) const {
    const std::string_view words[] = {
        words_.overlap,          words_.mismatch,        words_.double_write, words_.malformed,
        words_.template_line,    words_.not_understood,  words_.open_comment, words_.left_on,
        words_.firmware_differs, words_.outside_firmware};
    return words[static_cast<size_t>(kind)];
  }

  // Serves both overlaps and double writes: the kind, the earlier line, the and-word, the later
  // line, then the range both of them write.
  void Overwrite(std::string& out, std::string_view kind, const sheaf::Overwrite& o) const {
    out += kind;
    PutLine(out, o.earlier);
    out += words_.and_word;
    PutLine(out, o.later);
    out += words_.write;
    PutRange(out, o.first, o.last);
  }

  // Which line expected which old bytes at which range, then which line wrote which bytes there.
  void Mismatch(std::string& out, const OldBytesMismatch& m) const {
    PutExpected(out, words_.mismatch, m.expecter, m.expected, m.first, m.last);
    out += words_.where;
    PutLine(out, m.writer);
    out += words_.wrote;
    PutHex(out, m.written);
  }

  // The kind, then PATCH:LINE, then ": ", then the problem and the line's text.
  void Line(std::string& out, std::string_view kind, const LineFinding& f) const {
    out += kind;
    PutLine(out, f.at);
    out += ": ";
    LineText(out, f);
  }

  // What a line finding says of its line: the problem, then the line's text.
  void LineText(std::string& out, const LineFinding& f) const {
    // A finding with no malformation starts straight with its text.
    if (f.malformation != Malformation::kNone) {
      out += words_.malformation(f.malformation);
      out += ": ";
    }
    // A long line is cut where the finding stopped keeping it, and shown to a whole character.
    const bool cut = f.size > f.text.size();
    // f.size counts the whole line while f.text holds only what was kept. A 300-byte line kept to
    // 200 bytes is shown up to its last whole character, followed by "...".
    out += ShownOneLine(cut ? WholeCharacters(f.text) : f.text);
    if (cut) out += "...";
  }

  // Where the check expected bytes that the firmware file holds otherwise, then what the firmware
  // holds there.
  void FirmwareDiffers(std::string& out, const FirmwareMismatch& m) const {
    PutExpected(out, words_.firmware_differs, m.line, m.expected, m.first, m.last);
    out += words_.firmware_has;
    PutHex(out, m.firmware);
  }

  // `end` is the firmware's end address, printed after the range so that the two can be compared.
  void Outside(std::string& out, const OutsideFirmware& o, uint64_t end) const {
    out += words_.outside_firmware;
    PutLine(out, o.line);
    out += words_.writes;
    PutRange(out, o.first, o.last);
    out += words_.firmware_ends;
    PutAddress(out, end);
  }

  // Points at the line held in the patch's left_open.comment_line.
  void OpenComment(std::string& out, uint32_t patch) const {
    out += words_.open_comment;
    PutLine(out, {patch, report_.patches[patch].left_open.comment_line});
  }

  // What patch `patch` leaves on at `place` (kLeftOnPlaces).
  void LeftOn(std::string& out, uint32_t patch, uint64_t place) const {
    // A place below kDirectives.size() is a directive and takes that directive's line; the place
    // equal to kDirectives.size() is the continued line and takes continued_line.
    const LeftOpen& left = report_.patches[patch].left_open;
    out += words_.left_on;
    const bool directive = place < kDirectives.size();
    PutLine(out, {patch, directive ? left.directive_lines[place] : left.continued_line});
    out += ": ";
    LeftOnText(out, place);
  }

  // The word is chosen against the directive's starting state: one enabled at start is reported
  // with left_disabled, one disabled at start with left_enabled.
  void LeftOnText(std::string& out, uint64_t place) const {
    if (place == kDirectives.size()) {
      out += words_.left_continued;
      return;
    }
    out += kDirectives[place].name;
    out += kDirectives[place].enabled_at_start ? words_.left_disabled : words_.left_enabled;
  }

  void PutLine(std::string& out, const PatchLineRef& at) const {
    out += names_[at.patch];
    char number[21] = {':'};
    out.append(number, std::to_chars(number + 1, number + sizeof number, at.line).ptr);
  }

 private:
  // The start of a finding of old bytes: "KIND PATCH:LINE expects BYTES at RANGE".
  void PutExpected(std::string& out, std::string_view kind, const PatchLineRef& at,
                   std::string_view expected, uint32_t first, uint32_t last) const {
    out += kind;
    PutLine(out, at);
    out += words_.expects;
    PutHex(out, expected);
    out += words_.at;
    PutRange(out, first, last);
  }

  // References only: the words and the report must outlive this maker.
  const ReportWords& words_;
  const CheckReport& report_;
  std::vector<std::string> names_;
};

namespace {

// Findings come by the hundred thousand: each is put together in one buffer, which goes out in
// large writes.
class Printer {
 public:
  // buffer_ is bound to the ChunkedOutput's own text after out_ is built, which holds only while
  // out_ stays declared before buffer_.
  Printer(const std::function<void(std::string_view)>& write, const ReportWords& words,
          const CheckReport& report)
      : out_(write), buffer_(out_.text()), words_(words), report_(report), lines_(words, report) {}

  void Overwrites(FindingKind, std::string_view kind, const FindingList<Overwrite>& overwrites) {
    // Each finding is appended to the one shared buffer, then closed by EndLine.
    for (const Overwrite o : overwrites) {
      lines_.Overwrite(buffer_, kind, o);
      EndLine();
    }
  }

  void Mismatches() {
    for (const OldBytesMismatch m : report_.mismatches) {
      lines_.Mismatch(buffer_, m);
      EndLine();
    }
  }

  void Lines(FindingKind, std::string_view kind, const std::vector<LineFinding>& findings) {
    for (const LineFinding& f : findings) {
      lines_.Line(buffer_, kind, f);
      EndLine();
    }
  }

  // Differences come before lines outside the firmware, each list in its own order.
  void Firmware(const FirmwareReport& firmware) {
    for (const FirmwareMismatch& m : firmware.differs) {
      lines_.FirmwareDiffers(buffer_, m);
      EndLine();
    }
    for (const OutsideFirmware& o : firmware.outside) {
      lines_.Outside(buffer_, o, firmware.end);
      EndLine();
    }
  }

  // A comment_line of 0 marks a patch with no open comment, and such a patch gets no line.
  void OpenComments() {
    for (uint32_t i = 0; i < report_.patches.size(); ++i) {
      if (report_.patches[i].left_open.comment_line == 0) continue;
      lines_.OpenComment(buffer_, i);
      EndLine();
    }
  }

  // Walks each patch's places in order, directives first and the continued line last, skipping
  // those whose line is 0. The place numbers match what ReportLineMaker::LeftOn takes.
  void LeftOn() {
    for (uint32_t i = 0; i < report_.patches.size(); ++i) {
      const LeftOpen& left = report_.patches[i].left_open;
      for (uint64_t place = 0; place < kLeftOnPlaces; ++place) {
        const bool directive = place < kDirectives.size();
        if ((directive ? left.directive_lines[place] : left.continued_line) == 0) continue;
        lines_.LeftOn(buffer_, i, place);
        EndLine();
      }
    }
  }

  // The summary goes last, after every finding, as one more line.
  void Summary(const FirmwareReport* firmware) {
    buffer_ += words_.summary(report_, firmware);
    EndLine();
  }

 private:
  // Every finding line ends with a lone LF, whatever the platform; out_ is told each time a whole
  // line is in the buffer.
  void EndLine() {
    buffer_ += '\n';
    out_.LineDone();
  }

  ChunkedOutput out_;
  std::string& buffer_;
  const ReportWords& words_;
  const CheckReport& report_;
  ReportLineMaker lines_;
};

}  // namespace

// Gathers every number that either summary prints. When `firmware` is null, the firmware fields
// keep their starting values and against_firmware stays as SummaryCounts starts it.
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

// A single set, built on the first call and returned by reference from then on: the command-line
// words together with MalformationWords and CheckSummary.
const ReportWords& CliReportWords() {
  using namespace words;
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

// The window's counterpart, with FindingMalformationWords and FindingsSummary.
const ReportWords& WindowReportWords() {
  using namespace words;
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

// The findings come first, in report order, then the summary line, all passed to `write` through
// ChunkedOutput.
void WriteCheckReport(const std::function<void(std::string_view)>& write, const ReportWords& words,
                      const CheckReport& report, const FirmwareReport* firmware) {
  Printer printer(write, words, report);
  PrintInReportOrder(printer, words, report, firmware);
  printer.Summary(firmware);
}

// Only the line findings, with no summary.
void WriteLineFindings(const std::function<void(std::string_view)>& write, const ReportWords& words,
                       const CheckReport& report) {
  Printer printer(write, words, report);
  PrintLineFindings(printer, words, report);
}

// The returned function holds `out` by reference, so the stream must outlive it.
std::function<void(std::string_view)> StreamWriter(std::ostream& out) {
  return [&out](std::string_view lines) {
    out.write(lines.data(), static_cast<std::streamsize>(lines.size()));
  };
}

void PrintCheckReport(std::ostream& out, const ReportWords& words, const CheckReport& report,
                      const FirmwareReport* firmware) {
  WriteCheckReport(StreamWriter(out), words, report, firmware);
}

FindingText::FindingText(const ReportWords& words, const CheckReport& report,
                         const FirmwareReport* firmware)
    : words_(words),
      report_(report),
      firmware_(firmware),
      lines_(std::make_unique<const ReportLineMaker>(words, report)) {}

// Defined here, where ReportLineMaker is a complete type, as destroying the unique_ptr that holds
// it requires.
FindingText::~FindingText() = default;

const std::string& FindingText::Name(uint32_t patch) const { return lines_->Name(patch); }

// Builds the line the Printer writes for this finding, without the LF; ref.Kind() picks which list
// ref.index points into.
std::string FindingText::Line(FindingRef ref) const {
  std::string line;
  const FindingKind kind = ref.Kind();
  const std::string_view kind_words = lines_->KindWords(kind);
  switch (kind) {
    case FindingKind::kOverlap:
      lines_->Overwrite(line, kind_words, report_.overlaps.At(ref.index));
      break;
    case FindingKind::kDoubleWrite:
      lines_->Overwrite(line, kind_words, report_.double_writes.At(ref.index));
      break;
    case FindingKind::kMismatch:
      lines_->Mismatch(line, report_.mismatches.At(ref.index));
      break;
    case FindingKind::kMalformed:
    case FindingKind::kTemplate:
    case FindingKind::kNotUnderstood:
      lines_->Line(line, kind_words, lines_->LineFindings(kind)[ref.index]);
      break;
    case FindingKind::kOpenComment:
      lines_->OpenComment(line, static_cast<uint32_t>(ref.index));
      break;
    case FindingKind::kLeftOn:
      // For left-on findings the index packs patch and place as patch * kLeftOnPlaces + place:
      // with 5 places, index 12 is patch 2, place 2.
      lines_->LeftOn(line, static_cast<uint32_t>(ref.index / kLeftOnPlaces),
                     ref.index % kLeftOnPlaces);
      break;
    // The firmware kinds dereference firmware_, so they can only come from a FindingText built
    // with a firmware report.
    case FindingKind::kFirmwareDiffers:
      lines_->FirmwareDiffers(line, firmware_->differs[ref.index]);
      break;
    case FindingKind::kOutsideFirmware:
      lines_->Outside(line, firmware_->outside[ref.index], firmware_->end);
      break;
  }
  return line;
}

// One column of the finding's table row. The kind column comes from the words alone; every other
// column comes from the facts FactsOf gathers for the finding.
std::string FindingText::Cell(FindingRef ref, FindingColumn column) const {
  const FindingKind kind = ref.Kind();
  std::string cell;
  if (column == FindingColumn::kKind) {
    const std::string_view words = lines_->KindWords(kind);
    // Without the ": " that follows it in a line.
    return std::string(words.substr(0, words.size() - 2));
  }
  const FindingFacts facts = FactsOf(report_, firmware_, ref);
  switch (column) {
    case FindingColumn::kAt:
      lines_->PutLine(cell, facts.at);
      break;
    case FindingColumn::kOther:
      if (facts.other) lines_->PutLine(cell, *facts.other);
      break;
    case FindingColumn::kAddresses:
      if (facts.has_range) PutRange(cell, facts.first, facts.last);
      break;
    // The remaining column shows bytes: the expected and found hex joined by the apart-words when
    // the finding has expected bytes, otherwise the text that stands in for them by kind. Kinds
    // not named here leave it empty.
    default:
      if (!facts.expected.empty()) {
        PutHex(cell, facts.expected);
        cell += words::kFindingBytesApart;
        PutHex(cell, facts.found);
      } else if (kind == FindingKind::kMalformed || kind == FindingKind::kTemplate ||
                 kind == FindingKind::kNotUnderstood) {
        lines_->LineText(cell, lines_->LineFindings(kind)[ref.index]);
      } else if (kind == FindingKind::kLeftOn) {
        lines_->LeftOnText(cell, ref.index % kLeftOnPlaces);
      } else if (kind == FindingKind::kOutsideFirmware) {
        // The words after the range, without the ", " that joins them to it.
        cell += words_.firmware_ends.substr(2);
        PutAddress(cell, firmware_->end);
      }
      break;
  }
  return cell;
}

// Only overlaps, mismatches and firmware findings count as conflicts. Double writes and line
// findings never do, and firmware findings count only when a firmware report is given.
bool HasConflicts(const CheckReport& report, const FirmwareReport* firmware) {
  return !report.overlaps.empty() || !report.mismatches.empty() ||
         (firmware && (!firmware->differs.empty() || !firmware->outside.empty()));
}

}  // namespace sheaf
