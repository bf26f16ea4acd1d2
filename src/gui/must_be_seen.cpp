/*
 * Decides from a check report whether the findings window opens by itself.
 */
#include "gui/must_be_seen.h"

bool MustBeSeen(const sheaf::CheckReport& report) {
  // One finding of any of these four kinds is enough.
  return !report.overlaps.empty() || !report.mismatches.empty() || report.OpenComments() > 0 ||
         report.LeftOn() > 0;
}
