/*
 * Parses a patch text one line at a time into a PatchLine. Comments are stripped first, then the
 * line is classed as a directive ('#'), a corrector ('+' or '-' and a hex number) or a data line
 * (address, colon, one or two hex byte groups). The reader keeps state across calls: whether a
 * block comment is still open, the line count, and the corrector, which is added to the address of
 * every later data line.
 */
#include "patch_lines.h"

#include <algorithm>
#include <array>

namespace sheaf {

namespace {

// Data addresses and corrected starts must fall below 2^32. TakeNumber caps values at this bound,
// so anything at or past it reads as too wide.
constexpr uint64_t kAddressSpace = uint64_t(1) << 32;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The value of each byte as a hexadecimal digit, -1 for a byte that is none.
constexpr auto kHexValues = [] {
  std::array<int8_t, 256> values{};
  for (int c = 0; c < 256; ++c) {
    values[c] = c >= '0' && c <= '9'   ? static_cast<int8_t>(c - '0')
                : c >= 'a' && c <= 'f' ? static_cast<int8_t>(c - 'a' + 10)
                : c >= 'A' && c <= 'F' ? static_cast<int8_t>(c - 'A' + 10)
                                       : int8_t(-1);
  }
  return values;
}();

int HexValue(char c) { return kHexValues[static_cast<unsigned char>(c)]; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Takes a hexadecimal number, with or without "0x", from the front of `text`; false when it
// starts with none. A value past 32 bits comes back as 2^32, so that any length of digits fits.
bool TakeNumber(std::string_view& text, uint64_t& value) {
  // The prefix is dropped only when a hex digit follows it. So "0x" alone reads as the number 0
  // with "x" left over.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
      HexValue(text[2]) >= 0) {
    text.remove_prefix(2);
  }
  size_t digits = 0;
  value = 0;
  for (; digits < text.size() && HexValue(text[digits]) >= 0; ++digits) {
    // Once the value reaches 2^32, further digits are still consumed but not added. So "1FFFFFFFF"
    // gives 2^32 rather than wrapping, and value * 16 never overflows 64 bits.
    if (value < kAddressSpace) value = std::min(value * 16 + HexValue(text[digits]), kAddressSpace);
  }
  text.remove_prefix(digits);
  return digits != 0;
}

bool AllHex(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return HexValue(c) >= 0; });
}

// The next group of non-blanks of `text`, taken from it; empty when none is left.
std::string_view TakeGroup(std::string_view& text) {
  text = Trimmed(text);
  size_t end = 0;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  const std::string_view group = text.substr(0, end);
  text.remove_prefix(end);
  return group;
}

void Decode(std::string_view digits, std::string& bytes) {
  // Each pair of digits makes one byte, so "A0ff" gives 0xA0, 0xFF. An empty view yields no bytes.
  bytes.resize(digits.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>(HexValue(digits[2 * i]) * 16 + HexValue(digits[2 * i + 1]));
  }
}

}  // namespace

std::string_view PatchLineReader::StripComments(std::string_view line) {
  // Most lines hold no comment at all.
  if (!in_comment_ &&
      std::none_of(line.begin(), line.end(), [](char c) { return c == ';' || c == '/'; })) {
    return Trimmed(line);
  }
  content_.clear();
  size_t at = 0;
  while (at < line.size()) {
    if (in_comment_) {
      const size_t close = line.find("*/", at);
      if (close == std::string_view::npos) break;
      in_comment_ = false;
      content_ += ' ';
      at = close + 2;
      continue;
    }
    const size_t mark = line.find_first_of(";/", at);
    content_.append(line.substr(at, mark - at));
    if (mark == std::string_view::npos) break;
    const char next = mark + 1 < line.size() ? line[mark + 1] : '\0';
    // A ';' or "//" ends the line's content. Read overwrites kComment whenever text is left before
    // the mark.
    if (line[mark] == ';' || next == '/') {
      parsed_.kind = LineKind::kComment;
      break;
    }
    if (next == '*') {
      in_comment_ = true;
      // Records the number of the line where the block comment opened.
      comment_line_ = line_number_;
      parsed_.kind = LineKind::kComment;
      at = mark + 2;
      continue;
    }
    content_ += '/';
    at = mark + 1;
  }
  return Trimmed(content_);
}

const PatchLine& PatchLineReader::Read(std::string_view line) {
  ++line_number_;
  parsed_ = {};
  // A line that starts inside an open block comment is marked kComment before stripping, even if
  // nothing on it is closed.
  if (in_comment_) parsed_.kind = LineKind::kComment;
  const std::string_view text = StripComments(line);
  if (text.empty()) return parsed_;
  if (text[0] == '#') {
    parsed_.kind = LineKind::kDirective;
  } else if (text[0] == '+' || text[0] == '-') {
    ReadCorrector(text);
  } else {
    ReadData(text);
  }
  return parsed_;
}

void PatchLineReader::ReadCorrector(std::string_view text) {
  const bool minus = text[0] == '-';
  text.remove_prefix(1);
  uint64_t value = 0;
  // The rest must be exactly one number: "+10" sets 0x10, while "+10 x" or "+" alone is not
  // understood.
  if (!TakeNumber(text, value) || !text.empty()) {
    parsed_.kind = LineKind::kNotUnderstood;
  } else if (value >= kAddressSpace) {
    parsed_.kind = LineKind::kMalformed;
    parsed_.malformation = Malformation::kCorrectorTooWide;
  } else {
    parsed_.kind = LineKind::kCorrector;
    // The corrector persists in the reader and shifts every later data line until another
    // corrector replaces it.
    corrector_ = minus ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
  }
}

void PatchLineReader::ReadData(std::string_view text) {
  uint64_t address = 0;
  if (!TakeNumber(text, address) || text.empty() || text[0] != ':') {
    parsed_.kind = LineKind::kNotUnderstood;
    return;
  }
  text.remove_prefix(1);
  const std::string_view first = TakeGroup(text);
  const std::string_view second = TakeGroup(text);
  if (first.empty() || !TakeGroup(text).empty() || !AllHex(first) || !AllHex(second)) {
    parsed_.kind = LineKind::kNotUnderstood;
    return;
  }
  // With one group, that group is the bytes to write. With two, the first is the bytes expected
  // and the second the bytes written.
  const std::string_view written = second.empty() ? first : second;
  const std::string_view expected = second.empty() ? std::string_view() : first;
  // Checks run in this order, so a too-wide address is reported before odd digits, and a line
  // stays malformed unless every check passes.
  parsed_.kind = LineKind::kMalformed;
  const int64_t start = static_cast<int64_t>(address) + corrector_;
  if (address >= kAddressSpace) {
    parsed_.malformation = Malformation::kAddressTooWide;
  } else if (first.size() % 2 != 0 || second.size() % 2 != 0) {
    parsed_.malformation = Malformation::kOddDigits;
  } else if (!expected.empty() && expected.size() != written.size()) {
    parsed_.malformation = Malformation::kLengthMismatch;
  } else if (start < 0 || static_cast<uint64_t>(start) + written.size() / 2 > kAddressSpace) {
    parsed_.malformation = Malformation::kOutsideAddressSpace;
  } else {
    parsed_.kind = LineKind::kData;
    parsed_.address = static_cast<uint32_t>(start);
    Decode(expected, old_bytes_);
    Decode(written, new_bytes_);
    parsed_.old_bytes = old_bytes_;
    parsed_.new_bytes = new_bytes_;
  }
}

}  // namespace sheaf
