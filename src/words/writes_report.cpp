/*
 * Formats each write as one report line into chunked output, reusing the shown patch name until
 * the patch changes. End flushes those lines first, so they come before the findings and summary
 * that go straight to the writer.
 */
#include "words/writes_report.h"

#include <charconv>

#include "base/display_text.h"
#include "words/check_report.h"
#include "words/hex_text.h"
#include "words/words.h"

namespace sheaf {

void WritesReport::Write(std::string_view patch, const PatchLine& line) {
  if (patch != patch_) {
    patch_ = patch;
    shown_ = ShownOneLine(patch);
  }
  std::string& text = out_.text();
  text += shown_;
  char number[21] = {':'};
  text.append(number, std::to_chars(number + 1, number + sizeof number, line.line).ptr);
  text += ": ";
  PutAddressDigits(text, line.address);
  text += ": ";
  // A write without old bytes shows only the new ones, with no leading space.
  if (!line.old_bytes.empty()) {
    PutHex(text, line.old_bytes);
    text += ' ';
  }
  PutHex(text, line.new_bytes);
  text += '\n';
  out_.LineDone();
}

void WritesReport::End(const CheckReport& report) {
  out_.Flush();
  WriteLineFindings(write_, CliReportWords(), report);
  write_(words::WritesSummary(report) + '\n');
}

}  // namespace sheaf
