#include "check/check_merged.h"

#include <new>

#include "disk/io_failure.h"
#include "text/patch_format.h"

namespace sheaf {

// What the lines of a copy end with: a line end, then one line of its own.
static_assert(kCopyMarker.starts_with("\r\n") &&
              kCopyMarker.find("\r\n", 2) == kCopyMarker.size() - 2);

CheckResult CheckMerged(const BuildResult& build, std::stop_token cancel) {
  CheckResult result;
  try {
    PatchChecker checker;
    const LineList& lines = build.merged_lines;
    const std::vector<size_t>& starts = build.copy_starts;
    for (size_t copy = 0; copy < starts.size(); ++copy) {
      if (cancel.stop_requested()) {
        result.outcome = CheckOutcome::kCancelled;
        return result;
      }
      size_t end = copy + 1 < starts.size() ? starts[copy + 1] : lines.Count();
      // The copy's end: the marker's "+0" with the lines added around it, and the empty line the
      // marker's line end makes of a text that ended with one.
      const AddedLines& added = build.copy_added[copy];
      end -= std::min<size_t>(end - starts[copy], size_t{added.before} + 1 + added.after);
      if (end > starts[copy] && lines[end - 1].empty()) --end;
      checker.BeginPatch(build.staged_names[copy]);
      for (size_t line = starts[copy]; line < end; ++line) checker.AddLine(lines[line]);
    }
    result.report = checker.Finish();
    result.outcome = CheckOutcome::kChecked;
  } catch (const std::bad_alloc&) {
    result.failure = IoFailure(IoError::kNotEnoughMemory);
  }
  return result;
}

}  // namespace sheaf
