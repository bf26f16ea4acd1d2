#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Addresses and bytes as both reports of a check write them.
namespace sheaf {

// "0x" and 8 hexadecimal digits, or 9 for the end of a dump that reaches the address space's end.
void PutAddress(std::string& out, uint64_t address);
std::string AddressText(uint64_t address);
// The 8 hexadecimal digits alone, as a data line writes an address.
void PutAddressDigits(std::string& out, uint32_t address);

// Two capital hexadecimal digits a byte, nothing between them.
void PutHex(std::string& out, std::string_view bytes);
std::string HexText(std::string_view bytes);

}  // namespace sheaf
