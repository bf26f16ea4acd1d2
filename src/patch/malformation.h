#pragma once

#include <cstdint>

namespace sheaf {

// Why a line of a known kind cannot be used; the words for each are in words/.
enum class Malformation : uint8_t {
  kNone,
  kAddressTooWide,          // an address above 0xFFFFFFFF
  kCorrectorTooWide,        // a corrector above 0xFFFFFFFF: the one before it stays
  kOddDigits,               // a run of hexadecimal digits of an odd count
  kLengthMismatch,          // new bytes longer than the old ones
  kOutsideAddressSpace,     // bytes, corrector applied, past 0xFFFFFFFF
  kEmptyRecord,             // no bytes after the address
  kTooManyGroups,           // three groups or more
  kNotHexadecimal,          // an item that is no number, string or placeholder
  kStrayCharacter,          // a '/', '\' or ':' that nothing takes
  kCommaWithoutItem,        // a comma with no item right before it
  kTextAfterComment,        // data after a comment within the line
  kTextAfterCorrector,      // anything but a comment after a corrector
  kNumberTooLong,           // a 0x number of more than 8 digits
  kNoDigits,                // 0x, 0i or 0n with no digits
  kDecimalDigits,           // a 0i number of a count of digits that gives no size
  kNumberOutOfRange,        // a 0i number too large for its size
  kBinaryDigits,            // a 0n number with a digit other than 0 and 1, or over 32 digits
  kUnknownEscape,           // an escape a string cannot take
  kEscapeOutOfRange,        // \x7F or above in a "…" string
  kCommentMarkerInString,   // "/*", "*/" or "//" unescaped in a string
  kUnclosedString,          // a string the line ends in
  kBadDirective,            // "#pragma" not followed by enable or disable and a known name
  kCommentAfterNumber,      // a comment right after a 0x, 0i or 0n number, with no blank
  kQuoteInWideString,       // a '"' unescaped in a '…' string
  kContinuedAfterNewBytes,  // a blank and '\' after the second group, where no group may follow
  kDirectiveWithinLine,     // "#pragma" and more after the start of a logical line
};
inline constexpr uint8_t kMalformations =
    static_cast<uint8_t>(Malformation::kDirectiveWithinLine) + 1;

}  // namespace sheaf
