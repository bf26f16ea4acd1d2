#include "patch/patch_lines.h"

#include <algorithm>
#include <optional>

#include "patch/hex_number.h"

namespace sheaf {

namespace {

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The pairs that stand for a byte the user fills in.
constexpr std::string_view kPlaceholderPairs[] = {"XX", "xx", "YY", "yy", "ZZ", "zz", "HH",
                                                  "hh", "NN", "nn", "MS", "ML", "??"};

bool IsPlaceholderPair(char first, char second) {
  return std::any_of(std::begin(kPlaceholderPairs), std::end(kPlaceholderPairs),
                     [&](std::string_view pair) { return pair[0] == first && pair[1] == second; });
}

// What a 0i number the user fills in may hold besides digits; the last of them, after the digits
// of any number, ends it.
constexpr std::string_view kDecimalPlaceholders = "xyz?";
constexpr char kAskedDigit = '?';

// The bytes of a 0i number by its count of digits, the sign not counted; 0 for a count that
// gives none.
size_t DecimalSize(size_t digits) {
  static constexpr size_t kSizes[] = {0, 1, 1, 1, 0, 2, 0, 0, 3, 0, 4,
                                      0, 0, 5, 0, 6, 0, 7, 0, 0, 8};
  return digits < std::size(kSizes) ? kSizes[digits] : 0;
}

// The value of a 0i number's digits, a placeholder read as 0; none past 64 bits.
std::optional<uint64_t> DecimalValue(std::string_view digits) {
  uint64_t value = 0;
  for (const char c : digits) {
    const auto digit = static_cast<uint64_t>(IsDecimalDigit(c) ? c - '0' : 0);
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// The largest value `size` bytes hold, of a signed number or not.
uint64_t LargestValue(size_t size, bool sign) {
  const unsigned bits = static_cast<unsigned>(size * 8);
  return sign         ? (uint64_t(1) << (bits - 1)) - 1
         : bits == 64 ? UINT64_MAX
                      : (uint64_t(1) << bits) - 1;
}

void AppendLittleEndian(std::string& out, uint64_t value, size_t size) {
  for (size_t i = 0; i < size; ++i, value >>= 8) out += static_cast<char>(value & 0xFF);
}

}  // namespace

uint64_t PatchLineReader::Parser::NamedLine() const {
  if (error_ != Malformation::kNone) return error_line_;
  return first_line_ != 0 ? first_line_ : start_line_;
}

void PatchLineReader::Parser::NewLine(uint64_t line) {
  line_ = line;
  if (start_line_ == 0) start_line_ = line;
}

void PatchLineReader::Parser::Fail(Malformation reason) {
  // A string left open outweighs what was found before: what followed its quote was no string.
  if (error_ != Malformation::kNone && reason != Malformation::kUnclosedString) return;
  error_ = reason;
  error_line_ = line_;
}

// A fault of the logical line as a whole, named where it begins.
void PatchLineReader::Parser::FailWhole(Malformation reason) {
  if (error_ != Malformation::kNone) return;
  error_ = reason;
  error_line_ = first_line_;
}

void PatchLineReader::Parser::Begin(Shape shape) {
  shape_ = shape;
  first_line_ = line_;
}

// Takes a byte of an address or corrector, with or without "0x"; false for a byte that shows
// there is none. A value past 32 bits stays 2^32, so that any length of digits fits.
bool PatchLineReader::Parser::AddressTakes(char c) {
  const int digit = HexDigitValue(c);
  switch (digits_) {
    case Digits::kNone:
      if (digit < 0) return false;
      digits_ = c == '0' ? Digits::kZero : Digits::kSome;
      value_ = low_ = static_cast<uint64_t>(digit);
      return true;
    case Digits::kZero:
      if (c == 'x' || c == 'X') {
        digits_ = Digits::kZeroX;
        return true;
      }
      break;
    case Digits::kZeroX:
      if (digit < 0) return false;
      digits_ = Digits::kSome;
      value_ = low_ = static_cast<uint64_t>(digit);
      return true;
    case Digits::kSome:
      break;
    case Digits::kBad:
      return false;
  }
  if (digit < 0) return false;
  digits_ = Digits::kSome;
  if (value_ < kAddressSpace) value_ = std::min(value_ * 16 + digit, kAddressSpace);
  low_ = (low_ << 4 | static_cast<uint32_t>(digit)) & (kAddressSpace - 1);
  return true;
}

void PatchLineReader::Parser::Word(std::string_view piece) {
  switch (shape_) {
    case Shape::kStart:
      if (piece[0] == '+' || piece[0] == '-') {
        Begin(Shape::kCorrector);
        minus_ = piece[0] == '-';
        piece.remove_prefix(1);
      } else {
        Begin(Shape::kAddress);
      }
      [[fallthrough]];
    case Shape::kCorrector:
    case Shape::kAddress:
      for (const char c : piece) {
        if (!AddressTakes(c)) {
          digits_ = Digits::kBad;
          break;
        }
      }
      return;
    case Shape::kCorrectorEnd:
      Fail(Malformation::kTextAfterCorrector);
      return;
    case Shape::kAddressEnd:
    case Shape::kNotUnderstood:
      return;
    case Shape::kData:
      break;
    case Shape::kDirective:
      if (!directive_blank_ || directive_count_ == std::size(directive_words_)) {
        directive_bad_ = true;
        return;
      }
      if (word_size_ == 0) directive_words_[directive_count_].clear();
      word_size_ += piece.size();
      if (word_size_ > kWordKept) {
        directive_bad_ = true;
        return;
      }
      directive_words_[directive_count_] += piece;
      return;
  }
  if (item_ == Item::kStart) StartItem();
  size_t i = 0;
  if (item_ == Item::kHex && !has_pending_ && groups_ <= kGroups) {
    // The commonest item of all: hexadecimal bytes.
    std::string& bytes = bytes_[groups_ - 1];
    for (; i + 1 < piece.size(); i += 2) {
      const int high = HexDigitValue(piece[i]);
      const int low = HexDigitValue(piece[i + 1]);
      if (high < 0 || low < 0) break;
      bytes += static_cast<char>(high * 16 + low);
    }
    if (i != 0) prefix_ = 2;
  }
  for (; i < piece.size(); ++i) ItemByte(piece[i]);
}

void PatchLineReader::Parser::WordEnd() {
  switch (shape_) {
    case Shape::kCorrector:
      shape_ = Shape::kCorrectorEnd;
      return;
    case Shape::kAddress:
      shape_ = Shape::kAddressEnd;
      return;
    case Shape::kData:
      if (item_ != Item::kStart) EndItem();
      return;
    case Shape::kDirective:
      if (word_size_ != 0 && !directive_bad_) ++directive_count_;
      word_size_ = 0;
      return;
    case Shape::kStart:
    case Shape::kCorrectorEnd:
    case Shape::kAddressEnd:
    case Shape::kNotUnderstood:
      return;
  }
}

void PatchLineReader::Parser::Blank() {
  switch (shape_) {
    case Shape::kAddressEnd:
      shape_ = Shape::kNotUnderstood;
      return;
    case Shape::kData:
      // A blank ends a group, right after a comma too.
      in_group_ = false;
      number_ended_ = false;
      return;
    case Shape::kDirective:
      if (directive_count_ == 0) directive_blank_ = true;
      return;
    default:
      return;
  }
}

void PatchLineReader::Parser::Joined() {
  switch (shape_) {
    case Shape::kCorrector:
    case Shape::kCorrectorEnd:
      Fail(Malformation::kTextAfterCorrector);
      return;
    case Shape::kDirective:
      directive_bad_ = true;
      return;
    case Shape::kData:
      // After a blank, a '\' stands for a blank before a next group, and there is none after
      // the second; right after an item, the lines join with nothing between them.
      if (after_comment_) {
        Fail(Malformation::kTextAfterComment);
      } else if (!in_group_ && groups_ >= kGroups) {
        Fail(Malformation::kContinuedAfterNewBytes);
      }
      // A comment at the next line's start is not right after the number.
      number_ended_ = false;
      return;
    default:
      return;
  }
}

void PatchLineReader::Parser::Colon() {
  switch (shape_) {
    case Shape::kAddressEnd:
      if (digits_ != Digits::kZero && digits_ != Digits::kSome) {
        shape_ = Shape::kNotUnderstood;
        return;
      }
      shape_ = Shape::kData;
      if (value_ >= kAddressSpace) Fail(Malformation::kAddressTooWide);
      return;
    case Shape::kData:
      Fail(Malformation::kStrayCharacter);
      return;
    default:
      Punctuation();
      return;
  }
}

void PatchLineReader::Parser::Comma() {
  if (shape_ != Shape::kData) {
    Punctuation();
    return;
  }
  number_ended_ = false;
  if (after_comment_) {
    Fail(Malformation::kTextAfterComment);
  } else if (!in_group_) {
    Fail(Malformation::kCommaWithoutItem);
  }
}

// A colon, comma or string where the line's kind allows none.
void PatchLineReader::Parser::Punctuation() {
  switch (shape_) {
    case Shape::kStart:
      Begin(Shape::kNotUnderstood);
      return;
    case Shape::kCorrectorEnd:
      Fail(Malformation::kTextAfterCorrector);
      return;
    case Shape::kDirective:
      directive_bad_ = true;
      return;
    default:
      shape_ = Shape::kNotUnderstood;
      return;
  }
}

void PatchLineReader::Parser::OpenItem() {
  number_ended_ = false;
  if (after_comment_) Fail(Malformation::kTextAfterComment);
  if (!in_group_) {
    if (groups_ == kGroups) Fail(Malformation::kTooManyGroups);
    if (groups_ < kGroups) bytes_[groups_].clear();
    ++groups_;
    in_group_ = true;
  }
}

void PatchLineReader::Parser::StringBegin() {
  if (shape_ == Shape::kData) {
    OpenItem();
  } else {
    Punctuation();
  }
}

void PatchLineReader::Parser::StringBytes(std::string_view bytes) {
  if (shape_ == Shape::kData && groups_ <= kGroups) bytes_[groups_ - 1] += bytes;
}

void PatchLineReader::Parser::StringEnd() {}

void PatchLineReader::Parser::Comment() {
  comment_ = true;
  if (shape_ != Shape::kData) return;
  if (groups_ == 0) Fail(Malformation::kEmptyRecord);
  if (number_ended_) Fail(Malformation::kCommentAfterNumber);
  after_comment_ = true;
}

void PatchLineReader::Parser::Directive() {
  if (shape_ == Shape::kStart) Begin(Shape::kDirective);
}

void PatchLineReader::Parser::Error(Malformation reason) {
  switch (shape_) {
    case Shape::kStart:
      Begin(Shape::kNotUnderstood);
      return;
    case Shape::kAddress:
    case Shape::kAddressEnd:
      shape_ = Shape::kNotUnderstood;
      return;
    case Shape::kCorrector:
    case Shape::kCorrectorEnd:
      Fail(Malformation::kTextAfterCorrector);
      return;
    case Shape::kDirective:
      directive_bad_ = true;
      return;
    case Shape::kData:
      Fail(reason);
      return;
    case Shape::kNotUnderstood:
      return;
  }
}

void PatchLineReader::Parser::StartItem() {
  OpenItem();
  item_ = Item::kHex;
  has_pending_ = false;
  word_.clear();
  word_size_ = 0;
  prefix_ = 0;
  item_placeholder_ = false;
}

void PatchLineReader::Parser::MarkPlaceholder() {
  placeholder_ = true;
  item_placeholder_ = true;
}

void PatchLineReader::Parser::ItemByte(char c) {
  switch (item_) {
    case Item::kHex:
      if (prefix_ == 0 && !has_pending_ && c == '0') {
        prefix_ = 1;  // "0", which may begin "0x", "0i" or "0n"
        HexByte(c);
        return;
      }
      if (prefix_ == 1) {
        prefix_ = 2;
        const Item modified = c == 'x'   ? Item::kNumber
                              : c == 'i' ? Item::kDecimal
                              : c == 'n' ? Item::kBinary
                                         : Item::kHex;
        if (modified != Item::kHex) {
          has_pending_ = false;
          item_ = modified;
          return;
        }
      }
      prefix_ = 2;
      HexByte(c);
      return;
    case Item::kNumber:
    case Item::kDecimal:
    case Item::kBinary:
      ++word_size_;
      if (word_.size() < kWordKept) word_ += c;
      return;
    case Item::kStart:
      return;
  }
}

void PatchLineReader::Parser::HexByte(char c) {
  if (!has_pending_) {
    pending_ = c;
    has_pending_ = true;
    return;
  }
  has_pending_ = false;
  const int high = HexDigitValue(pending_);
  const int low = HexDigitValue(c);
  char byte = 0;
  if (high >= 0 && low >= 0) {
    byte = static_cast<char>(high * 16 + low);
  } else if (IsPlaceholderPair(pending_, c)) {
    MarkPlaceholder();
  } else {
    Fail(Malformation::kNotHexadecimal);
  }
  Put(std::string_view(&byte, 1));
}

void PatchLineReader::Parser::Put(std::string_view bytes) {
  if (groups_ <= kGroups) bytes_[groups_ - 1] += bytes;
}

void PatchLineReader::Parser::EndItem() {
  // After a number's digits a '?' ends it, and the rest is hexadecimal bytes beside it.
  std::string beside;
  if (item_ != Item::kHex && item_ != Item::kStart && word_size_ <= kWordKept) {
    const size_t asked = AskedAfterDigits();
    if (asked != std::string::npos) {
      beside = word_.substr(asked);
      word_.resize(asked);
      word_size_ = asked;
    }
  }
  switch (item_) {
    case Item::kHex:
      if (has_pending_) Fail(Malformation::kOddDigits);
      break;
    case Item::kNumber:
      EndNumber();
      break;
    case Item::kDecimal:
      EndDecimal();
      break;
    case Item::kBinary:
      EndBinary();
      break;
    case Item::kStart:
      break;
  }
  if (!beside.empty()) {
    for (const char c : beside) HexByte(c);
    if (has_pending_) Fail(Malformation::kOddDigits);
  }
  // Of a number, but not of one the user fills in: the flasher takes a comment right after it
  // for part of it.
  number_ended_ = item_ != Item::kHex && item_ != Item::kStart && !item_placeholder_;
  item_ = Item::kStart;
}

// Where a '?' follows the digits of the number being read, if one does.
size_t PatchLineReader::Parser::AskedAfterDigits() const {
  const auto is_digit = [&](char c) {
    switch (item_) {
      case Item::kNumber:
        return HexDigitValue(c) >= 0;
      case Item::kBinary:
        return c == '0' || c == '1';
      default:
        return IsDecimalDigit(c);
    }
  };
  const size_t start =
      item_ == Item::kDecimal && !word_.empty() && (word_[0] == '+' || word_[0] == '-') ? 1 : 0;
  size_t at = start;
  while (at < word_.size() && is_digit(word_[at])) ++at;
  return at > start && at < word_.size() && word_[at] == kAskedDigit ? at : std::string::npos;
}

// 0x: at most 8 digits, little-endian in a byte for each two.
void PatchLineReader::Parser::EndNumber() {
  if (word_size_ == 0) return Fail(Malformation::kNoDigits);
  if (word_size_ > 8) return Fail(Malformation::kNumberTooLong);
  const size_t size = (word_.size() + 1) / 2;
  if (std::all_of(word_.begin(), word_.end(), [](char c) { return HexDigitValue(c) >= 0; })) {
    uint64_t value = 0;
    for (const char c : word_) value = value * 16 + static_cast<uint64_t>(HexDigitValue(c));
    std::string bytes;
    AppendLittleEndian(bytes, value, size);
    return Put(bytes);
  }
  // Placeholder pairs stand anywhere among the digits, each for two of them.
  for (size_t i = 0; i < word_.size();) {
    if (HexDigitValue(word_[i]) >= 0) {
      ++i;
    } else if (i + 1 < word_.size() && IsPlaceholderPair(word_[i], word_[i + 1])) {
      i += 2;
    } else {
      return Fail(Malformation::kNotHexadecimal);
    }
  }
  MarkPlaceholder();
  Put(std::string(size, '\0'));
}

// 0i: a decimal, signed when a sign is written, sized by its count of digits.
void PatchLineReader::Parser::EndDecimal() {
  if (word_size_ > kWordKept) return Fail(Malformation::kDecimalDigits);
  std::string_view digits = word_;
  const bool sign = !digits.empty() && (digits[0] == '+' || digits[0] == '-');
  const bool minus = sign && digits[0] == '-';
  if (sign) digits.remove_prefix(1);
  if (digits.empty()) return Fail(Malformation::kNoDigits);
  if (std::all_of(digits.begin(), digits.end(), IsDecimalDigit)) {
    return PutDecimal(sign, minus, digits);
  }
  EndDecimalTemplate(sign, digits);
}

void PatchLineReader::Parser::PutDecimal(bool sign, bool minus, std::string_view digits) {
  const size_t size = DecimalSize(digits.size());
  if (size == 0) return Fail(Malformation::kDecimalDigits);
  const std::optional<uint64_t> value = DecimalValue(digits);
  if (!value || *value > LargestValue(size, sign)) return Fail(Malformation::kNumberOutOfRange);
  std::string bytes;
  AppendLittleEndian(bytes, minus ? ~*value + 1 : *value, size);
  Put(bytes);
}

// A 0i number the user fills in. The flasher reads its sign and placeholders as zero digits, so
// the sign counts toward its size, and the number must fit even with the placeholders as zeros.
void PatchLineReader::Parser::EndDecimalTemplate(bool sign, std::string_view digits) {
  const auto first = std::find_if_not(digits.begin(), digits.end(), IsDecimalDigit);
  const bool held = std::all_of(first, digits.end(), [&](char c) {
    return IsDecimalDigit(c) || kDecimalPlaceholders.find(c) != std::string_view::npos;
  });
  if (!held) return Fail(Malformation::kNotHexadecimal);
  MarkPlaceholder();
  const size_t size = DecimalSize(digits.size() + (sign ? 1 : 0));
  if (size == 0) return Fail(Malformation::kDecimalDigits);
  const std::optional<uint64_t> value = DecimalValue(digits);
  if (!value || *value > LargestValue(size, false)) return Fail(Malformation::kNumberOutOfRange);
  Put(std::string(size, '\0'));
}

// 0n: at most 32 binary digits, little-endian in a byte for each eight.
void PatchLineReader::Parser::EndBinary() {
  if (word_size_ == 0) return Fail(Malformation::kNoDigits);
  if (word_size_ > 32 ||
      !std::all_of(word_.begin(), word_.end(), [](char c) { return c == '0' || c == '1'; })) {
    return Fail(Malformation::kBinaryDigits);
  }
  uint64_t value = 0;
  for (const char c : word_) value = value * 2 + static_cast<uint64_t>(c - '0');
  std::string bytes;
  AppendLittleEndian(bytes, value, (word_.size() + 7) / 8);
  Put(bytes);
}

void PatchLineReader::Parser::EndData() {
  if (groups_ == 0) Fail(Malformation::kEmptyRecord);
  if (error_ == Malformation::kNone) {
    const std::string& written = bytes_[groups_ - 1];
    const size_t extent =
        groups_ == 2 ? std::max(bytes_[0].size(), written.size()) : written.size();
    const auto start = static_cast<uint32_t>(value_ + static_cast<uint64_t>(corrector));
    if (groups_ == 2 && written.size() > bytes_[0].size()) {
      FailWhole(Malformation::kLengthMismatch);
    } else if (start + uint64_t{extent} > kAddressSpace) {
      FailWhole(Malformation::kOutsideAddressSpace);
    } else {
      parsed.kind = placeholder_ ? LineKind::kTemplate : LineKind::kData;
      parsed.line = first_line_;
      parsed.address = start;
      parsed.new_bytes = written;
      if (groups_ == 2) {
        parsed.old_bytes = bytes_[0];
      } else if (enabled[kOldEqualFf]) {
        filled_.assign(written.size(), '\xFF');
        parsed.old_bytes = filled_;
      }
      return;
    }
  }
  parsed.kind = LineKind::kMalformed;
  parsed.malformation = error_;
  parsed.line = error_line_;
}

void PatchLineReader::Parser::EndDirective() {
  const bool enable = directive_words_[0] == kEnableWord;
  std::optional<size_t> name;
  if (!directive_bad_ && directive_blank_ && directive_count_ == 2 &&
      (enable || directive_words_[0] == kDisableWord)) {
    name = DirectiveIndex(directive_words_[1]);
  }
  if (!name) {
    parsed.kind = LineKind::kMalformed;
    parsed.malformation = Malformation::kBadDirective;
    parsed.line = first_line_;
    return;
  }
  parsed.kind = LineKind::kDirective;
  parsed.line = first_line_;
  enabled[*name] = enable;
  changed_line[*name] = first_line_;
}

void PatchLineReader::Parser::EndCorrector() {
  parsed.line = first_line_;
  if (digits_ != Digits::kZero && digits_ != Digits::kSome) {
    parsed.kind = LineKind::kNotUnderstood;
  } else if (error_ != Malformation::kNone) {
    parsed.kind = LineKind::kMalformed;
    parsed.malformation = error_;
    parsed.line = error_line_;
  } else if (minus_) {
    // The flasher takes any width away modulo 2^32, but adds no more than 32 bits.
    parsed.kind = LineKind::kCorrector;
    corrector = -static_cast<int64_t>(low_);
  } else if (value_ >= kAddressSpace) {
    parsed.kind = LineKind::kMalformed;
    parsed.malformation = Malformation::kCorrectorTooWide;
  } else {
    parsed.kind = LineKind::kCorrector;
    corrector = static_cast<int64_t>(value_);
  }
}

void PatchLineReader::Parser::LineEnd() {
  parsed = {};
  switch (shape_) {
    case Shape::kStart:
      parsed.kind = comment_ ? LineKind::kComment : LineKind::kEmpty;
      parsed.line = start_line_;
      break;
    case Shape::kCorrector:
    case Shape::kCorrectorEnd:
      EndCorrector();
      break;
    case Shape::kData:
      if (item_ != Item::kStart) EndItem();
      EndData();
      break;
    case Shape::kDirective:
      EndDirective();
      break;
    case Shape::kAddress:
    case Shape::kAddressEnd:
    case Shape::kNotUnderstood:
      parsed.kind = LineKind::kNotUnderstood;
      parsed.line = first_line_;
      break;
  }
  ended = true;
  // What the next logical line starts from; the bytes stay, as `parsed` shows them.
  shape_ = Shape::kStart;
  comment_ = false;
  start_line_ = 0;
  first_line_ = 0;
  error_line_ = 0;
  error_ = Malformation::kNone;
  placeholder_ = false;
  digits_ = Digits::kNone;
  value_ = 0;
  low_ = 0;
  minus_ = false;
  groups_ = 0;
  in_group_ = false;
  after_comment_ = false;
  number_ended_ = false;
  item_ = Item::kStart;
  has_pending_ = false;
  word_size_ = 0;
  directive_count_ = 0;
  directive_blank_ = false;
  directive_bad_ = false;
}

PatchLineReader::PatchLineReader() {
  for (size_t i = 0; i < kDirectives.size(); ++i) {
    parser_.enabled[i] = kDirectives[i].enabled_at_start;
  }
}

const PatchLine* PatchLineReader::End() {
  lexer_.EndLine(parser_);
  if (!parser_.ended) return nullptr;
  parser_.ended = false;
  return &parser_.parsed;
}

const PatchLine* PatchLineReader::EndPatch() {
  lexer_.EndPatch(parser_);
  left_open_ = {};
  left_open_.comment_line = lexer_.OpenCommentLine();
  left_open_.continued_line = lexer_.ContinuedLine();
  for (size_t i = 0; i < kDirectives.size(); ++i) {
    if (parser_.enabled[i] != kDirectives[i].enabled_at_start) {
      left_open_.directive_lines[i] = parser_.changed_line[i];
    }
  }
  if (!parser_.ended) return nullptr;
  parser_.ended = false;
  return &parser_.parsed;
}

uint64_t PatchLineReader::NamedLine() const { return parser_.NamedLine(); }

}  // namespace sheaf
