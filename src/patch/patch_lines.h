#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sheaf {

// What a patch line is. Before anything else, comments go: from ';' or "//" to the line end,
// and "/* ... */", which may span lines and counts as a blank where it closes within the line.
// What is left, without the blanks (space and tab) around it, decides the kind.
enum class LineKind : uint8_t {
  kEmpty,      // nothing but blanks
  kComment,    // comments and blanks only, the lines within a block comment among them
  kDirective,  // begins with '#': noted, otherwise ignored
  // '+' or '-' right before a hexadecimal number, which replaces the offset added to (or taken
  // from) every later address of the patch.
  kCorrector,
  // "ADDRESS: [OLD] NEW": a hexadecimal address right before ':', then one or two groups of
  // hexadecimal digits, two a byte, with blanks between them. The digits of a group stand
  // together: "0F 3C" is OLD 0F and NEW 3C.
  kData,
  kMalformed,      // a corrector or data line that cannot be used, for the reason it gives
  kNotUnderstood,  // none of the kinds above
};
inline constexpr size_t kLineKinds = 7;

enum class Malformation : uint8_t {
  kNone,
  kAddressTooWide,       // an address above 0xFFFFFFFF
  kCorrectorTooWide,     // a corrector above 0xFFFFFFFF: the one before it stays
  kOddDigits,            // a group of an odd number of digits
  kLengthMismatch,       // old and new groups of different lengths
  kOutsideAddressSpace,  // the bytes written, corrector applied, leave 0 .. 0xFFFFFFFF
};

struct PatchLine {
  LineKind kind = LineKind::kEmpty;
  uint64_t line = 0;                                // where the line begins, from 1
  Malformation malformation = Malformation::kNone;  // the reason of a malformed line
  // Of a data line: where the first byte goes, corrector applied, and the bytes. old_bytes is
  // empty when the line names no bytes it expects.
  uint32_t address = 0;
  std::string_view old_bytes;
  std::string_view new_bytes;
};

// Reads the lines of one patch, in order; what carries from one line to the next is an open
// block comment and the corrector, which starts at 0. Hexadecimal digits and "0x" may be of
// either case; a number may have any count of leading zeros, its value decides whether it fits.
// A line that breaks more than one rule is what the first of these makes it: its shape (else
// not understood), the value of its address or corrector, odd digits, lengths, address space.
//
// A line may come whole or in pieces of any size: each byte is taken as it comes, and what is
// kept of a line is the bytes of its data groups, whatever else it holds.
class PatchLineReader {
 public:
  // A whole line: Take(line), then End(). Inline, as lines come by the hundred million.
  const PatchLine& Read(std::string_view line) {
    if (!in_line_ && strip_ == Strip::kText) {
      // The commonest line of all needs no reading.
      if (line.empty()) {
        parsed_ = {};
        parsed_.line = ++line_number_;
        return parsed_;
      }
      if (ReadPlain(line)) return parsed_;
    }
    Take(line);
    return End();
  }
  // The next bytes of the line being read.
  void Take(std::string_view piece);
  // The end of the line being read (a line of no pieces is empty): its meaning, valid until the
  // next call.
  const PatchLine& End();

  // The line, from 1, where a block comment still open began; 0 when none is open.
  uint64_t OpenCommentLine() const { return strip_ == Strip::kBlock ? comment_line_ : 0; }
  // The offset added to the addresses that follow.
  int64_t corrector() const { return corrector_; }
  uint64_t LinesRead() const { return line_number_; }

 private:
  // Where the line's bytes are, as comments go.
  enum class Strip : uint8_t {
    kText,
    kSlash,        // right after a '/' of the text
    kLineComment,  // to the line end
    kBlock,        // within a block comment
    kBlockStar,    // within one, right after a '*'
  };
  // What the line's text, comments gone, has been so far.
  enum class Shape : uint8_t {
    kBlank,          // nothing but blanks
    kDirective,      // decided: nothing after the '#' counts
    kNotUnderstood,  // decided
    kCorrector,      // the number after '+' or '-'
    kCorrectorEnd,   // blanks after it
    kAddress,        // the number before ':'
    kGroups,         // the digit groups after ':'
  };
  // How far a number has come: "0" may begin "0x".
  enum class Digits : uint8_t { kNone, kZero, kZeroX, kSome };
  static constexpr size_t kGroupsKept = 2;

  // A whole line of the commonest kinds, read at once; false, and nothing read, for any other.
  bool ReadPlain(std::string_view line);
  void StartLine();
  void Text(char c);
  bool NumberTakes(char c);
  bool NumberEnded() const { return digits_ == Digits::kZero || digits_ == Digits::kSome; }
  void EndCorrector();
  void EndData();

  PatchLine parsed_;
  uint64_t line_number_ = 0;
  uint64_t comment_line_ = 0;
  int64_t corrector_ = 0;
  bool in_line_ = false;  // a line has begun that has not ended
  bool comment_ = false;  // the line holds a comment
  Strip strip_ = Strip::kText;
  Shape shape_ = Shape::kBlank;
  Digits digits_ = Digits::kNone;
  bool minus_ = false;
  bool in_group_ = false;
  size_t groups_ = 0;
  uint64_t value_ = 0;
  // Of each group: its digit count, and its bytes, one per two digits.
  uint64_t group_digits_[kGroupsKept] = {};
  std::string group_bytes_[kGroupsKept];
  int high_digit_ = 0;  // the first digit of a byte whose second is yet to come
};

}  // namespace sheaf
