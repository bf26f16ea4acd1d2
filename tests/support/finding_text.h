#pragma once

#include <cctype>
#include <charconv>
#include <cstdint>
#include <string>

#include "check/patch_check.h"

namespace sheaf::test_support {

// A line a finding names, as "PATCH:LINE".
inline std::string Where(const CheckReport& report, PatchLineRef at) {
  return report.patches[at.patch].name + ":" + std::to_string(at.line);
}

// A number in upper-case hexadecimal digits, with no leading zeros.
inline std::string Hex(uint64_t value) {
  char text[16];
  std::string hex(text, std::to_chars(text, text + sizeof text, value, 16).ptr);
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return hex;
}

}  // namespace sheaf::test_support
