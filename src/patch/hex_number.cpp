/*
 * Parses a hexadecimal number of up to 32 bits, with or without a 0x prefix.
 */
#include "patch/hex_number.h"

namespace sheaf {

std::optional<uint32_t> ParseHexNumber(std::string_view text) {
  if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(digit);
    // Checked after each digit, so the 64-bit value never exceeds 0xFFFFFFFF*16+15 and cannot
    // overflow.
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace sheaf
