/*
 * Writes a check's findings as text, one per line. A Printer builds the lines in one string buffer
 * and writes it out once it holds 64 KiB, then writes the rest when it is destroyed.
 * PrintCheckReport hands the printer to PrintInReportOrder and then adds the summary, so the
 * summary comes last. HasConflicts gives what a caller sets its exit status by.
 */
#include "cli/check_report.h"

#include <charconv>
#include <string>
#include <vector>

#include "base/display_text.h"
#include "cli/hex_text.h"
#include "cli/report_order.h"
#include "texts/texts.h"

namespace sheaf {

namespace {

// Puts first and last as two addresses joined by the dash text; both ends are bytes of the range.
void PutRange(std::string& out, uint32_t first, uint32_t last) {
  PutAddress(out, first);
  out += texts::kCheckRangeDash;
  PutAddress(out, last);
}

// Findings come by the hundred thousand: each is put together in one buffer, which goes out in
// large writes, and each patch's name is made readable once.
class Printer {
 public:
  // names_ is indexed like PatchLineRef::patch, the patch's place in report.patches, so PutLine
  // finds each name by that number.
  Printer(std::ostream& out, const CheckReport& report) : out_(out), report_(report) {
    for (const PatchSummary& patch : report.patches) names_.push_back(ShownOneLine(patch.name));
  }
  // Writes what EndLine has not yet sent, including the summary; copying is deleted because each
  // copy would write the same buffer again.
  ~Printer() { out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size())); }
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Each finding reads: kind, earlier line, the and text, later line, the write text, then the
  // range overwritten.
  void Overwrites(std::string_view kind, const FindingList<Overwrite>& overwrites) {
    for (const Overwrite o : overwrites) {
      buffer_ += kind;
      PutLine(o.earlier);
      buffer_ += texts::kCheckAnd;
      PutLine(o.later);
      buffer_ += texts::kCheckWrite;
      PutRange(buffer_, o.first, o.last);
      EndLine();
    }
  }

  // The expecting line comes first, with the bytes it expects over first .. last in hex, then the
  // line that wrote there last and its bytes.
  void Mismatches() {
    for (const OldBytesMismatch m : report_.mismatches) {
      PutExpected(texts::kCheckMismatch, m.expecter, m.expected, m.first, m.last);
      buffer_ += texts::kCheckWhere;
      PutLine(m.writer);
      buffer_ += texts::kCheckWrote;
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
        buffer_ += texts::MalformationWords(f.malformation);
        buffer_ += ": ";
      }
      // A long line is cut where the finding stopped keeping it, and shown to a whole character.
      const bool cut = f.size > f.text.size();
      buffer_ += ShownOneLine(cut ? WholeCharacters(f.text) : f.text);
      if (cut) buffer_ += "...";
      EndLine();
    }
  }

  // Bytes that differ from the firmware's come first, then writes outside it, each naming the
  // address where the firmware ends.
  void Firmware(const FirmwareReport& firmware) {
    for (const FirmwareMismatch& m : firmware.differs) {
      PutExpected(texts::kCheckFirmwareDiffers, m.line, m.expected, m.first, m.last);
      buffer_ += texts::kCheckFirmwareHas;
      PutHex(buffer_, m.firmware);
      EndLine();
    }
    for (const OutsideFirmware& o : firmware.outside) {
      buffer_ += texts::kCheckOutsideFirmware;
      PutLine(o.line);
      buffer_ += texts::kCheckWrites;
      PutRange(buffer_, o.first, o.last);
      buffer_ += texts::kCheckFirmwareEnds;
      PutAddress(buffer_, firmware.end);
      EndLine();
    }
  }

  // A patch's place in report.patches serves as the patch of its PatchLineRef; a line of 0 is
  // skipped, as lines count from 1.
  void OpenComments() {
    for (uint32_t i = 0; i < report_.patches.size(); ++i) {
      const uint64_t line = report_.patches[i].open_comment_line;
      if (line == 0) continue;
      buffer_ += texts::kCheckOpenComment;
      PutLine({i, line});
      EndLine();
    }
  }

  void Summary(const FirmwareReport* firmware) {
    buffer_ += texts::CheckSummary(report_, firmware);
    EndLine();
  }

 private:
  static constexpr size_t kWriteSize = size_t(1) << 16;

  // The start of a finding of old bytes: "KIND PATCH:LINE expects BYTES at RANGE".
  void PutExpected(std::string_view kind, const PatchLineRef& at, std::string_view expected,
                   uint32_t first, uint32_t last) {
    buffer_ += kind;
    PutLine(at);
    buffer_ += texts::kCheckExpects;
    PutHex(buffer_, expected);
    buffer_ += texts::kCheckAt;
    PutRange(buffer_, first, last);
  }

  void PutLine(const PatchLineRef& at) {
    buffer_ += names_[at.patch];
    char number[21] = {':'};
    buffer_.append(number, std::to_chars(number + 1, number + sizeof number, at.line).ptr);
  }

  // The buffer is flushed only at line ends, so a single write to out_ never splits a finding.
  void EndLine() {
    buffer_ += '\n';
    if (buffer_.size() < kWriteSize) return;
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }

  std::ostream& out_;
  const CheckReport& report_;
  std::vector<std::string> names_;
  std::string buffer_;
};

}  // namespace

void PrintCheckReport(std::ostream& out, const CheckReport& report,
                      const FirmwareReport* firmware) {
  Printer printer(out, report);
  PrintInReportOrder(printer, report, firmware);
  printer.Summary(firmware);
}

// Double writes within one patch and lines not read make no conflict here; only overlaps between
// patches, mismatches and firmware findings do.
bool HasConflicts(const CheckReport& report, const FirmwareReport* firmware) {
  return !report.overlaps.empty() || !report.mismatches.empty() ||
         (firmware && (!firmware->differs.empty() || !firmware->outside.empty()));
}

}  // namespace sheaf
