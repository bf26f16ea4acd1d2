/*
 * Writes addresses and bytes as upper-case hexadecimal text; each Put function appends to a
 * caller's string, and each Text function wraps it to return a fresh one.
 */
#include "texts/hex_text.h"

namespace sheaf {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

}  // namespace

void PutAddress(std::string& out, uint64_t address) {
  // Eight digits, or nine once the address needs more than 32 bits: 0x1A shows as 0x0000001A.
  const int digits = address >> 32 ? 9 : 8;
  char text[11] = {'0', 'x'};
  for (int i = 0; i < digits; ++i) text[2 + i] = kDigits[(address >> 4 * (digits - 1 - i)) & 0xF];
  out.append(text, 2 + digits);
}

std::string AddressText(uint64_t address) {
  std::string text;
  PutAddress(text, address);
  return text;
}

void PutHex(std::string& out, std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
  }
}

std::string HexText(std::string_view bytes) {
  std::string text;
  PutHex(text, bytes);
  return text;
}

}  // namespace sheaf
