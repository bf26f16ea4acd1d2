#pragma once

#include <string>
#include <utility>
#include <vector>

#include "check/patch_check.h"

namespace sheaf::test_support {

using NamedPatches = std::vector<std::pair<std::string, std::string>>;

// The findings of patches checked whole, in the order given.
inline CheckReport CheckedPatches(const NamedPatches& patches) {
  PatchChecker checker;
  ParsedPatch parsed;
  for (const auto& [name, bytes] : patches) {
    parsed.Parse(name, bytes);
    checker.Add(parsed);
  }
  return checker.Finish();
}

}  // namespace sheaf::test_support
