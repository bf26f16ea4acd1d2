#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "patch/directives.h"
#include "patch/lexer.h"
#include "patch/malformation.h"

namespace sheaf {

// What a logical line of a patch is: one line, or several joined by a '\' at a line's end, by
// a string going on after a '\', or by a block comment open at a line's end. Its kind is decided
// by how it begins, once comments and blanks are gone; a line of a kind that breaks a rule is
// malformed, for the first reason met.
enum class LineKind : uint8_t {
  kEmpty,      // nothing but blanks
  kComment,    // comments and blanks only
  kDirective,  // "#pragma enable NAME" or "#pragma disable NAME"
  // '+' or '-' right before a hexadecimal number ("0x" allowed), which replaces the offset
  // added to (or taken from) every later address of the patch.
  kCorrector,
  // "ADDRESS: [OLD] NEW": a hexadecimal address ("0x" allowed) right before ':', then one or
  // two groups of items (hexadecimal bytes, 0x, 0i and 0n numbers, strings) joined by ',' or
  // side by side; a blank ends a group, right after a comma too.
  kData,
  kTemplate,       // a data line with placeholders (XX, ??, 0ix ...): not ready to flash
  kMalformed,      // a line of a kind above that cannot be used, for the reason it gives
  kNotUnderstood,  // none of the kinds above
};
inline constexpr size_t kLineKinds = static_cast<size_t>(LineKind::kNotUnderstood) + 1;

// The 32-bit flasher's addresses: 0 up to, not including, this.
inline constexpr uint64_t kAddressSpace = uint64_t(1) << 32;

struct PatchLine {
  LineKind kind = LineKind::kEmpty;
  Malformation malformation = Malformation::kNone;  // the reason of a malformed line
  // The line, from 1, that a finding names: of a data line or a template the one its address
  // stands on, of a malformed line the one its reason was met on, else the first it has
  // anything on.
  uint64_t line = 0;
  // Of a data line: where its first byte goes, corrector applied modulo 2^32; the bytes the
  // flasher holds against the flash there (the line's own, which may be longer than the new
  // ones, or FF under each new byte while old_equal_ff is enabled; empty for none) and those it
  // writes.
  uint32_t address = 0;
  std::string_view old_bytes;
  std::string_view new_bytes;
};

// What a patch's end leaves that would carry into a patch glued after it.
struct LeftOpen {
  uint64_t comment_line = 0;    // where a block comment still open began
  uint64_t continued_line = 0;  // a last line that a '\' continues
  // Of each directive, by its place in kDirectives: the line that last changed it, where the
  // end leaves it otherwise than a patch starts; 0 for the others.
  std::array<uint64_t, kDirectives.size()> directive_lines{};
  bool operator==(const LeftOpen&) const = default;
};

// Reads the lines of one patch, in order, fed whole or in pieces of any size: the lexer splits
// them into tokens, and a small parser reads each logical line from them, with the corrector
// and the directives beside it. What it keeps of a line is the bytes of its data groups and a
// few states, whatever else the line holds.
class PatchLineReader {
 public:
  PatchLineReader();

  // A whole line without its line end: Take(line), then End().
  const PatchLine* Read(std::string_view line) {
    Take(line);
    return End();
  }
  // The next bytes of the line being read.
  void Take(std::string_view piece) { lexer_.Take(piece, parser_); }
  // The end of the line being read: the meaning of the logical line it ends, valid until the
  // next call, or null where the logical line goes on to the next.
  const PatchLine* End();
  // The end of the patch: the logical line it cuts short, or null; then left_open() holds.
  const PatchLine* EndPatch();

  LeftOpen left_open() const { return left_open_; }
  // The line that a finding of the logical line being read names so far.
  uint64_t NamedLine() const;
  // The offset added to the addresses that follow.
  int64_t corrector() const { return parser_.corrector; }
  uint64_t LinesRead() const { return lexer_.line(); }

 private:
  // Reads a logical line from the lexer's tokens.
  class Parser {
   public:
    void NewLine(uint64_t line);
    void Word(std::string_view piece);
    void WordEnd();
    void Blank();
    void Joined();
    void Colon();
    void Comma();
    void StringBegin();
    void StringBytes(std::string_view bytes);
    void StringEnd();
    void Comment();
    void Directive();
    void Error(Malformation reason);
    void LineEnd();

    uint64_t NamedLine() const;

    // What the last logical line was; `ended` says one has ended since the parser last looked.
    PatchLine parsed;
    bool ended = false;
    int64_t corrector = 0;
    std::array<bool, kDirectives.size()> enabled{};
    std::array<uint64_t, kDirectives.size()> changed_line{};

   private:
    enum class Shape : uint8_t {
      kStart,      // nothing but blanks and comments yet
      kCorrector,  // the corrector's number
      kCorrectorEnd,
      kAddress,     // the number before ':'
      kAddressEnd,  // right after it
      kData,        // the groups after ':'
      kDirective,
      kNotUnderstood,
    };
    // What kind of item the word being read is, once its first bytes say.
    enum class Item : uint8_t {
      kStart,    // no item is being read
      kHex,      // hexadecimal bytes and placeholders, two digits each
      kNumber,   // 0x: hexadecimal, little-endian
      kDecimal,  // 0i
      kBinary,   // 0n
    };
    static constexpr size_t kGroups = 2;
    static constexpr size_t kWordKept = 64;  // of a directive's word or an item's number

    void Fail(Malformation reason);
    void FailWhole(Malformation reason);
    void Begin(Shape shape);
    void Punctuation();
    void OpenItem();
    void Put(std::string_view bytes);
    void StartItem();
    void ItemByte(char c);
    void HexByte(char c);
    void EndItem();
    size_t AskedAfterDigits() const;
    void EndNumber();
    void EndDecimal();
    void PutDecimal(bool sign, bool minus, std::string_view digits);
    void EndDecimalTemplate(bool sign, std::string_view digits);
    void MarkPlaceholder();
    void EndBinary();
    void EndData();
    void EndDirective();
    void EndCorrector();
    bool AddressTakes(char c);
    void Reset();

    uint64_t line_ = 0;        // the physical line being read
    uint64_t start_line_ = 0;  // where the logical line began
    Shape shape_ = Shape::kStart;
    bool comment_ = false;     // the line holds a comment
    uint64_t first_line_ = 0;  // where the logical line has anything but blanks and comments
    uint64_t error_line_ = 0;
    Malformation error_ = Malformation::kNone;
    bool placeholder_ = false;
    // Of a number before ':' or after '+' or '-': how far it came, and its value, kept at 2^32
    // once past it.
    enum class Digits : uint8_t { kNone, kZero, kZeroX, kSome, kBad } digits_ = Digits::kNone;
    uint64_t value_ = 0;
    uint64_t low_ = 0;  // the value modulo 2^32, whatever its width
    bool minus_ = false;
    // Of the groups: how many began, whether one is open and takes a next item, and their bytes.
    size_t groups_ = 0;
    bool in_group_ = false;
    bool after_comment_ = false;  // a comment ended the data within the line
    bool number_ended_ = false;   // a 0x, 0i or 0n number ended with nothing after it yet
    std::string bytes_[kGroups];
    std::string filled_;  // the FF bytes old_equal_ff gives
    // Of the item being read.
    Item item_ = Item::kStart;
    char pending_ = 0;  // the first digit of a pair whose second is yet to come
    bool has_pending_ = false;
    bool item_placeholder_ = false;
    uint8_t prefix_ = 0;  // of hexadecimal bytes: 1 right after a first "0", 2 past that
    std::string word_;  // a number's bytes after its prefix, or a directive's word, up to kWordKept
    uint64_t word_size_ = 0;
    // Of a directive: its words after "#pragma", and whether a blank came first.
    std::string directive_words_[2];
    size_t directive_count_ = 0;
    bool directive_blank_ = false;
    bool directive_bad_ = false;
  };

  PatchLexer<Parser> lexer_;
  Parser parser_;
  LeftOpen left_open_;
};

}  // namespace sheaf
