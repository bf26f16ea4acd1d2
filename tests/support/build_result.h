#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "io_error_printer.h"
#include "merge/build.h"

namespace sheaf {

// Test failures show an outcome by its name.
inline void PrintTo(BuildOutcome outcome, std::ostream* os) {
  switch (outcome) {
    case BuildOutcome::kMerged:
      *os << "kMerged";
      return;
    case BuildOutcome::kNothingFound:
      *os << "kNothingFound";
      return;
    case BuildOutcome::kUnreadableCopy:
      *os << "kUnreadableCopy";
      return;
    case BuildOutcome::kFailed:
      *os << "kFailed";
      return;
    case BuildOutcome::kCancelled:
      *os << "kCancelled";
      return;
  }
  *os << static_cast<int>(outcome);
}

namespace test_support {

// The lines of a list, for comparing.
inline std::vector<std::string> Strings(const LineList& list) {
  std::vector<std::string> out;
  for (size_t i = 0; i < list.Count(); ++i) out.emplace_back(list[i]);
  return out;
}

// The failure a build ended with as (code, path); (IoError::kNone, "") when it has none.
inline std::pair<IoError, std::string> FailureOf(const BuildResult& result) {
  if (!result.failure) return {IoError::kNone, ""};
  return {result.failure->code(), result.failure->path()};
}

}  // namespace test_support
}  // namespace sheaf
