#pragma once

#include <ostream>

#include "check/firmware.h"
#include "check/patch_check.h"

namespace sheaf {

// The check's report as one JSON document: its findings in the text report's order, a line
// each, then the summary and the exit status `status` with its meaning.
void PrintJsonReport(std::ostream& out, const CheckReport& report, const FirmwareReport* firmware,
                     int status);

// The document of a check that found nothing to report on or failed: the status alone.
void PrintJsonStatus(std::ostream& out, int status);

}  // namespace sheaf
