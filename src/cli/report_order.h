#pragma once

#include "check/firmware.h"
#include "check/patch_check.h"
#include "texts/texts.h"

namespace sheaf {

// The order of a check's findings, which the text and the JSON report keep alike: each kind
// through its printer's call, those against the firmware last.
template <class Printer>
void PrintInReportOrder(Printer& printer, const CheckReport& report,
                        const FirmwareReport* firmware) {
  printer.Overwrites(texts::kCheckOverlap, report.overlaps);
  printer.Mismatches();
  printer.Overwrites(texts::kCheckDoubleWrite, report.double_writes);
  printer.Lines(texts::kCheckMalformed, report.malformed);
  printer.Lines(texts::kCheckNotUnderstood, report.not_understood);
  printer.OpenComments();
  if (firmware) printer.Firmware(*firmware);
}

}  // namespace sheaf
