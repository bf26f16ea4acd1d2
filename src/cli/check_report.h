#pragma once

#include <ostream>

#include "check/patch_check.h"

namespace sheaf {

// The findings of a check, one a line in the report's order, then the summary line.
void PrintCheckReport(std::ostream& out, const CheckReport& report);

// True when a merge of the patches checked would fail to flash or lose a patch's bytes.
bool HasConflicts(const CheckReport& report);

}  // namespace sheaf
