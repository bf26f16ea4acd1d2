#pragma once

#include <ostream>

#include "check/firmware.h"
#include "check/patch_check.h"

namespace sheaf {

// The findings of a check, one a line in the report's order, then those against the firmware
// when there is one, then the summary line.
void PrintCheckReport(std::ostream& out, const CheckReport& report,
                      const FirmwareReport* firmware = nullptr);

// True when a merge of the patches checked would fail to flash or lose a patch's bytes, or
// would not fit the firmware.
bool HasConflicts(const CheckReport& report, const FirmwareReport* firmware = nullptr);

}  // namespace sheaf
