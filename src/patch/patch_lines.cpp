#include "patch/patch_lines.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace sheaf {

namespace {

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

}  // namespace

void PatchLineReader::StartLine() {
  ++line_number_;
  in_line_ = true;
  parsed_ = {};
  parsed_.line = line_number_;
  comment_ = strip_ == Strip::kBlock;
  shape_ = Shape::kBlank;
  digits_ = Digits::kNone;
  in_group_ = false;
  groups_ = 0;
  value_ = 0;
}

void PatchLineReader::Take(std::string_view piece) {
  if (!in_line_) StartLine();
  const char* at = piece.data();
  const char* const end = at + piece.size();
  while (at != end) {
    switch (strip_) {
      case Strip::kLineComment:
        return;
      case Strip::kBlock:
        at = static_cast<const char*>(std::memchr(at, '*', static_cast<size_t>(end - at)));
        if (at == nullptr) return;
        ++at;
        strip_ = Strip::kBlockStar;
        break;
      case Strip::kBlockStar:
        if (*at == '/') {
          // A block comment closed within the line stands for a blank.
          strip_ = Strip::kText;
          Text(' ');
        } else if (*at != '*') {
          strip_ = Strip::kBlock;
        }
        ++at;
        break;
      case Strip::kSlash:
        if (*at == '/' || *at == '*') {
          comment_ = true;
          strip_ = *at == '/' ? Strip::kLineComment : Strip::kBlock;
          if (strip_ == Strip::kBlock) comment_line_ = line_number_;
          ++at;
        } else {
          // A lone '/' is text, and the byte after it is read afresh.
          strip_ = Strip::kText;
          Text('/');
        }
        break;
      case Strip::kText:
        // Once the kind is decided only a comment's beginning matters: it may open a block.
        if (shape_ == Shape::kDirective || shape_ == Shape::kNotUnderstood) {
          while (at != end && *at != ';' && *at != '/') ++at;
          if (at == end) return;
        }
        if (*at == ';') {
          comment_ = true;
          strip_ = Strip::kLineComment;
          return;
        }
        if (*at == '/') {
          strip_ = Strip::kSlash;
        } else {
          Text(*at);
        }
        ++at;
        break;
    }
  }
}

// Takes a byte of a number, with or without "0x"; false for a byte that ends it, or that shows
// there is none. A value past 32 bits stays 2^32, so that any length of digits fits.
bool PatchLineReader::NumberTakes(char c) {
  const int digit = HexValue(c);
  switch (digits_) {
    case Digits::kNone:
      if (digit < 0) return false;
      digits_ = c == '0' ? Digits::kZero : Digits::kSome;
      value_ = static_cast<uint64_t>(digit);
      return true;
    case Digits::kZero:
      if (c == 'x' || c == 'X') {
        digits_ = Digits::kZeroX;
        return true;
      }
      break;
    case Digits::kZeroX:
      // "0x" counts as a prefix only before a digit: otherwise the number was "0", and an 'x'
      // follows it, which no kind of line allows.
      if (digit < 0) return false;
      digits_ = Digits::kSome;
      value_ = static_cast<uint64_t>(digit);
      return true;
    case Digits::kSome:
      break;
  }
  if (digit < 0) return false;
  digits_ = Digits::kSome;
  if (value_ < kAddressSpace) value_ = std::min(value_ * 16 + digit, kAddressSpace);
  return true;
}

// A byte of the line's text, comments gone.
void PatchLineReader::Text(char c) {
  switch (shape_) {
    case Shape::kBlank:
      if (IsBlank(c)) return;
      if (c == '#') {
        shape_ = Shape::kDirective;
        return;
      }
      if (c == '+' || c == '-') {
        minus_ = c == '-';
        shape_ = Shape::kCorrector;
        return;
      }
      shape_ = Shape::kAddress;
      [[fallthrough]];
    case Shape::kAddress:
      if (!NumberTakes(c))
        shape_ = NumberEnded() && c == ':' ? Shape::kGroups : Shape::kNotUnderstood;
      return;
    case Shape::kCorrector:
      if (!NumberTakes(c)) {
        shape_ = NumberEnded() && IsBlank(c) ? Shape::kCorrectorEnd : Shape::kNotUnderstood;
      }
      return;
    case Shape::kCorrectorEnd:
      if (!IsBlank(c)) shape_ = Shape::kNotUnderstood;
      return;
    case Shape::kGroups: {
      if (IsBlank(c)) {
        in_group_ = false;
        return;
      }
      if (!in_group_) {
        if (groups_ == kGroupsKept) {
          shape_ = Shape::kNotUnderstood;
          return;
        }
        group_digits_[groups_] = 0;
        group_bytes_[groups_].clear();
        ++groups_;
        in_group_ = true;
      }
      const int digit = HexValue(c);
      if (digit < 0) {
        shape_ = Shape::kNotUnderstood;
        return;
      }
      if (group_digits_[groups_ - 1]++ % 2 == 0) {
        high_digit_ = digit;
      } else {
        group_bytes_[groups_ - 1] += static_cast<char>(high_digit_ * 16 + digit);
      }
      return;
    }
    case Shape::kDirective:
    case Shape::kNotUnderstood:
      return;
  }
}

// Most lines are empty or data lines of one address and one or two groups, with nothing else:
// those are read here at once, and any other line is left to the byte-by-byte reading, which
// means the same for these and has the last word on every other.
bool PatchLineReader::ReadPlain(std::string_view line) {
  const char* at = line.data();
  const char* const end = at + line.size();
  const auto skip_blanks = [&] {
    while (at != end && IsBlank(*at)) ++at;
  };
  skip_blanks();
  if (at == end) {
    parsed_ = {};
    parsed_.line = ++line_number_;
    return true;
  }
  if (end - at > 2 && at[0] == '0' && (at[1] == 'x' || at[1] == 'X') && HexValue(at[2]) >= 0) {
    at += 2;
  }
  uint64_t address = 0;
  const char* const digits = at;
  for (; at != end && HexValue(*at) >= 0 && address < kAddressSpace; ++at) {
    address = address * 16 + static_cast<uint64_t>(HexValue(*at));
  }
  if (at == digits || address >= kAddressSpace || at == end || *at != ':') return false;
  ++at;
  size_t groups = 0;
  for (;;) {
    skip_blanks();
    if (at == end) break;
    if (groups == kGroupsKept) return false;
    const char* const group = at;
    while (at != end && HexValue(*at) >= 0) ++at;
    const size_t count = static_cast<size_t>(at - group);
    if (count == 0 || count % 2 != 0 || (at != end && !IsBlank(*at))) return false;
    std::string& bytes = group_bytes_[groups++];
    bytes.resize(count / 2);
    for (size_t i = 0; i < count / 2; ++i) {
      bytes[i] = static_cast<char>(HexValue(group[2 * i]) * 16 + HexValue(group[2 * i + 1]));
    }
  }
  if (groups == 0) return false;
  const std::string& written = group_bytes_[groups - 1];
  const int64_t start = static_cast<int64_t>(address) + corrector_;
  // OLD may be longer than NEW, bounding the room NEW may fill. The flasher holds all of it, so
  // an OLD that would run past 0xFFFFFFFF makes the line malformed too: the first group, the
  // longer, must lie within the address space.
  if ((groups == 2 && group_bytes_[0].size() < written.size()) || start < 0 ||
      static_cast<uint64_t>(start) + group_bytes_[0].size() > kAddressSpace) {
    return false;
  }
  parsed_ = {};
  parsed_.line = ++line_number_;
  parsed_.kind = LineKind::kData;
  parsed_.address = static_cast<uint32_t>(start);
  parsed_.new_bytes = written;
  if (groups == 2) parsed_.old_bytes = group_bytes_[0];
  return true;
}

const PatchLine& PatchLineReader::End() {
  if (!in_line_) StartLine();
  in_line_ = false;
  switch (strip_) {
    case Strip::kSlash:
      strip_ = Strip::kText;
      Text('/');
      break;
    case Strip::kLineComment:
      strip_ = Strip::kText;
      break;
    case Strip::kBlockStar:
      strip_ = Strip::kBlock;
      break;
    case Strip::kText:
    case Strip::kBlock:
      break;
  }
  switch (shape_) {
    case Shape::kBlank:
      parsed_.kind = comment_ ? LineKind::kComment : LineKind::kEmpty;
      break;
    case Shape::kDirective:
      parsed_.kind = LineKind::kDirective;
      break;
    case Shape::kCorrector:
    case Shape::kCorrectorEnd:
      EndCorrector();
      break;
    case Shape::kGroups:
      EndData();
      break;
    case Shape::kAddress:
    case Shape::kNotUnderstood:
      parsed_.kind = LineKind::kNotUnderstood;
      break;
  }
  return parsed_;
}

void PatchLineReader::EndCorrector() {
  if (!NumberEnded()) {
    parsed_.kind = LineKind::kNotUnderstood;
  } else if (value_ >= kAddressSpace) {
    parsed_.kind = LineKind::kMalformed;
    parsed_.malformation = Malformation::kCorrectorTooWide;
  } else {
    parsed_.kind = LineKind::kCorrector;
    corrector_ = minus_ ? -static_cast<int64_t>(value_) : static_cast<int64_t>(value_);
  }
}

void PatchLineReader::EndData() {
  if (groups_ == 0) {
    parsed_.kind = LineKind::kNotUnderstood;
    return;
  }
  // With two groups the first is the bytes expected, the second those written.
  const size_t written = groups_ - 1;
  const uint64_t written_digits = group_digits_[written];
  const uint64_t expected_digits = groups_ == 2 ? group_digits_[0] : 0;
  parsed_.kind = LineKind::kMalformed;
  const int64_t start = static_cast<int64_t>(value_) + corrector_;
  if (value_ >= kAddressSpace) {
    parsed_.malformation = Malformation::kAddressTooWide;
  } else if (group_digits_[0] % 2 != 0 || written_digits % 2 != 0) {
    parsed_.malformation = Malformation::kOddDigits;
  } else if (expected_digits != 0 && expected_digits < written_digits) {
    parsed_.malformation = Malformation::kLengthMismatch;
  } else if (start < 0 || static_cast<uint64_t>(start) + group_digits_[0] / 2 > kAddressSpace) {
    // As in ReadPlain, an OLD running past 0xFFFFFFFF too: the first group is the longer.
    parsed_.malformation = Malformation::kOutsideAddressSpace;
  } else {
    parsed_.kind = LineKind::kData;
    parsed_.address = static_cast<uint32_t>(start);
    parsed_.new_bytes = group_bytes_[written];
    if (groups_ == 2) parsed_.old_bytes = group_bytes_[0];
  }
}

}  // namespace sheaf
