#pragma once

#include <string>
#include <string_view>

namespace sheaf::test_support {

// Bytes as upper-case hexadecimal digits, two a byte.
inline std::string HexBytes(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const unsigned char byte : bytes) hex += {kDigits[byte >> 4], kDigits[byte & 15]};
  return hex;
}

}  // namespace sheaf::test_support
