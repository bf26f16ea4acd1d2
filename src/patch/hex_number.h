#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sheaf {

// The one reading of hexadecimal digits, for the patch lines and for what the user types.
namespace hex_detail {
inline constexpr auto kDigitValues = [] {
  std::array<int8_t, 256> values{};
  for (int c = 0; c < 256; ++c) {
    values[c] = c >= '0' && c <= '9'   ? static_cast<int8_t>(c - '0')
                : c >= 'a' && c <= 'f' ? static_cast<int8_t>(c - 'a' + 10)
                : c >= 'A' && c <= 'F' ? static_cast<int8_t>(c - 'A' + 10)
                                       : int8_t(-1);
  }
  return values;
}();
}  // namespace hex_detail

// The value of `c` as a hexadecimal digit; -1 for a byte that is none.
inline int HexDigitValue(char c) { return hex_detail::kDigitValues[static_cast<unsigned char>(c)]; }

// A 32-bit number of hexadecimal digits, "0x" or "0X" before them or not; nullopt for anything
// else, or a value past 0xFFFFFFFF.
std::optional<uint32_t> ParseHexNumber(std::string_view text);

}  // namespace sheaf
