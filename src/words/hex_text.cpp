/*
 * Writes addresses and bytes as capital hexadecimal text from one table of digit pairs, built at
 * compile time, so each byte costs two character copies. PutAddress and PutAddressDigits share
 * PutEightDigits for the low 32 bits, and AddressText and HexText wrap the appending forms in a
 * fresh string.
 */
#include "words/hex_text.h"

#include <array>

namespace sheaf {

namespace {

// The two digits of each byte: a report writes millions of them.
constexpr auto kPairs = [] {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::array<char, 512> pairs{};
  for (int byte = 0; byte < 256; ++byte) {
    // Byte b's high digit sits at 2b and its low digit at 2b+1: 0xA7 puts 'A' at 334 and '7' at
    // 335.
    pairs[2 * byte] = kDigits[byte >> 4];
    pairs[2 * byte + 1] = kDigits[byte & 0xF];
  }
  return pairs;
}();

void PutPair(char* at, unsigned byte) {
  at[0] = kPairs[2 * byte];
  at[1] = kPairs[2 * byte + 1];
}

void PutEightDigits(char* at, uint32_t address) {
  // Most significant byte first: 0x0801C0DE gives the pairs 08, 01, C0, DE.
  for (int i = 0; i < 4; ++i) PutPair(at + 2 * i, (address >> (24 - 8 * i)) & 0xFF);
}

}  // namespace

void PutAddress(std::string& out, uint64_t address) {
  char text[11] = {'0', 'x'};
  const bool nine = address >> 32 != 0;
  // Only an address of 2^32 or more gets a ninth digit, the low digit of the pair for bits 32–35:
  // 0x100000000 becomes "0x" and "1" before eight zeros, 11 characters against 10 otherwise.
  if (nine) text[2] = kPairs[2 * ((address >> 32) & 0xF) + 1];
  PutEightDigits(text + 2 + nine, static_cast<uint32_t>(address));
  out.append(text, 10 + nine);
}

void PutAddressDigits(std::string& out, uint32_t address) {
  char text[8];
  PutEightDigits(text, address);
  out.append(text, sizeof text);
}

std::string AddressText(uint64_t address) {
  std::string text;
  PutAddress(text, address);
  return text;
}

void PutHex(std::string& out, std::string_view bytes) {
  const size_t at = out.size();
  // Grows the string once and fills each pair in place; the cast to unsigned char keeps bytes of
  // 80 and above from indexing below the table.
  out.resize(at + 2 * bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    PutPair(out.data() + at + 2 * i, static_cast<unsigned char>(bytes[i]));
  }
}

std::string HexText(std::string_view bytes) {
  std::string text;
  PutHex(text, bytes);
  return text;
}

}  // namespace sheaf
