#pragma once

#include "check/finding_records.h"
#include "check/firmware.h"
#include "check/patch_check.h"
#include "words/check_report.h"

namespace sheaf {

// The findings of the lines a check could not read, kind by kind, in the report's order.
template <class Printer>
void PrintLineFindings(Printer& printer, const ReportWords& words, const CheckReport& report) {
  printer.Lines(FindingKind::kMalformed, words.malformed, report.malformed);
  printer.Lines(FindingKind::kTemplate, words.template_line, report.templates);
  printer.Lines(FindingKind::kNotUnderstood, words.not_understood, report.not_understood);
}

// The order of a check's findings, which the text and the JSON report keep alike: each kind
// through its printer's call, with its kind and its words where one call serves several, those
// against the firmware last.
template <class Printer>
void PrintInReportOrder(Printer& printer, const ReportWords& words, const CheckReport& report,
                        const FirmwareReport* firmware) {
  printer.Overwrites(FindingKind::kOverlap, words.overlap, report.overlaps);
  printer.Mismatches();
  printer.Overwrites(FindingKind::kDoubleWrite, words.double_write, report.double_writes);
  PrintLineFindings(printer, words, report);
  printer.OpenComments();
  printer.LeftOn();
  if (firmware) printer.Firmware(*firmware);
}

}  // namespace sheaf
