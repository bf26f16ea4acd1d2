#pragma once

#include "check/patch_check.h"

// What would break a flash or lose a patch's bytes, and what a patch's end leaves open, which
// changes the patches after it: the findings window opens by itself for these. Malformed lines,
// lines not understood and bytes written twice are listed once it is open.
bool MustBeSeen(const sheaf::CheckReport& report);
