#include "words/hex_text.h"

#include <gtest/gtest.h>

#include <string>

namespace sheaf {
namespace {

// Every digit place, both ends of the address space, and the ninth digit of a dump's end past it.
TEST(HexTextTest, AddressesHaveEightCapitalDigitsOrNinePastTheAddressSpace) {
  struct Case {
    uint64_t address;
    const char* text;
  };
  for (const Case& c :
       {Case{0, "0x00000000"}, Case{0x12345678, "0x12345678"}, Case{0x9ABCDEF0, "0x9ABCDEF0"},
        Case{0xA0389C10, "0xA0389C10"}, Case{0xFFFFFFFF, "0xFFFFFFFF"},
        Case{0x100000000, "0x100000000"}, Case{0x1000FFFF0, "0x1000FFFF0"}}) {
    EXPECT_EQ(AddressText(c.address), c.text);
  }
  std::string out = "at ";
  PutAddress(out, 0x0F);
  EXPECT_EQ(out, "at 0x0000000F");
}

TEST(HexTextTest, BytesAreTwoCapitalDigitsEachAppended) {
  EXPECT_EQ(HexText(""), "");
  EXPECT_EQ(HexText(std::string("\x00\x01\x0F\x10\x7F\x80\xA5\xFE\xFF", 9)), "00010F107F80A5FEFF");
  std::string out = "was ";
  PutHex(out, "\x3C");
  PutHex(out, "\xC3\x0A");
  EXPECT_EQ(out, "was 3CC30A");
}

}  // namespace
}  // namespace sheaf
