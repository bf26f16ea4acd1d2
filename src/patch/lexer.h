#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/display_text.h"
#include "patch/directives.h"
#include "patch/malformation.h"

namespace sheaf {

// Splits a patch's text into tokens, fed one physical line at a time in pieces of any size
// (Take for each piece, EndLine at its end), and says where a logical line ends: a line ends at
// its line end unless a block comment is open there, a string goes on after a '\', or a '\' is
// its last byte (which joins the next line in its place). What it keeps between calls is a few
// states and at most one small buffer of a string's bytes, whatever a line holds.
//
// The tokens go to `Sink`, which has:
//   NewLine(line): a physical line begins; its number, from 1.
//   Word(piece): bytes of a word (a run of anything but blanks and , : " ' ; / \ # *), the same
//     word while no other token comes between; WordEnd() when it ends.
//   Blank(): one or more blanks. Joined(): the next line joins this one, where its '\' was.
//   Colon(), Comma().
//   StringBegin(), StringBytes(bytes): a string's bytes, escapes and the '…' string's UTF-16LE
//     done; StringEnd().
//   Comment(): a comment begins (";", "//", "/*", or "#" other than "#pragma").
//   Directive(): the logical line begins "#pragma" and goes on.
//   Error(reason): what no line may hold, on the current physical line.
//   LineEnd(): the logical line has ended.
template <class Sink>
class PatchLexer {
 public:
  // Each call hands its tokens to `sink`.
  void Take(std::string_view piece, Sink& sink) {
    sink_ = &sink;
    Take(piece);
  }
  void EndLine(Sink& sink) {
    sink_ = &sink;
    EndLine();
  }
  // Ends the patch, and the logical line the patch's end leaves going on.
  void EndPatch(Sink& sink) {
    sink_ = &sink;
    EndPatch();
  }

  // The physical line being read, from 1 (0 before the first).
  uint64_t line() const { return line_; }
  // Where the block comment open now began; 0 when none is.
  uint64_t OpenCommentLine() const { return InBlock() ? comment_line_ : 0; }
  // The patch's last line, where a '\' continues it past the patch's end; 0 otherwise.
  uint64_t ContinuedLine() const { return continued_line_; }

 private:
  enum class Mode : uint8_t {
    kText,
    kSlash,        // a '/' of the text, which may begin a comment
    kBackslash,    // a '\' of the text, which joins the next line if it is the line's last byte
    kStar,         // a '*' beginning a line, which may be a "*/" closing no comment
    kHash,         // after a '#', how much of "pragma" follows it
    kLineComment,  // to the line end
    kBlock,        // within a block comment
    kBlockStar,    // within one, right after a '*'
    kString,
    kEscape,        // right after a string's '\'
    kEscapeDigits,  // within \xHH, \uHHHH or an octal escape
  };
  enum class Char : uint8_t {
    kWord,
    kBlank,
    kColon,
    kComma,
    kQuote,
    kSemicolon,
    kSlash,
    kBackslash,
    kHash,
    kStar,  // only a comment takes it
  };
  static constexpr std::array<Char, 256> kChars = [] {
    std::array<Char, 256> chars{};
    chars[' '] = chars['\t'] = Char::kBlank;
    chars[':'] = Char::kColon;
    chars[','] = Char::kComma;
    chars['"'] = chars['\''] = Char::kQuote;
    chars[';'] = Char::kSemicolon;
    chars['/'] = Char::kSlash;
    chars['\\'] = Char::kBackslash;
    chars['#'] = Char::kHash;
    chars['*'] = Char::kStar;
    return chars;
  }();
  static constexpr size_t kStringFlush = 4096;

  void Take(std::string_view piece);
  void EndLine();
  void EndPatch();
  bool InBlock() const { return mode_ == Mode::kBlock || mode_ == Mode::kBlockStar; }
  static Char Kind(char c) { return kChars[static_cast<unsigned char>(c)]; }
  void EndWord() {
    if (!in_word_) return;
    in_word_ = false;
    sink_->WordEnd();
  }
  void Blank() {
    EndWord();
    if (!blank_) sink_->Blank();
    blank_ = true;
  }
  // One byte of the text outside a word, comment or string.
  void Text(char c);
  void String(char c);
  void Escape(char c);
  void EscapeDigit(char c);
  void EndEscapeDigits();
  // A unit of a string: a byte of "…", a UTF-16LE code unit of '…'.
  void Unit(uint32_t unit) {
    if (wide_) {
      string_ += static_cast<char>(unit & 0xFF);
      string_ += static_cast<char>(unit >> 8);
    } else {
      string_ += static_cast<char>(unit);
    }
  }
  void FlushString() {
    if (string_.empty()) return;
    sink_->StringBytes(string_);
    string_.clear();
  }
  void EndString() {
    FlushString();
    sink_->StringEnd();
    mode_ = Mode::kText;
  }
  void EndLogicalLine() {
    EndWord();
    blank_ = false;
    at_start_ = true;
    sink_->LineEnd();
  }

  Sink* sink_ = nullptr;
  uint64_t line_ = 0;
  uint64_t comment_line_ = 0;
  Mode mode_ = Mode::kText;
  bool in_line_ = false;  // a physical line has begun that has not ended
  bool in_word_ = false;
  bool blank_ = false;      // the last token was a blank
  bool at_start_ = true;    // nothing but blanks and comments yet on the logical line
  bool continues_ = false;  // the logical line goes on past the physical line that ended
  // Of a string: its quote, whether it is '…', the last byte of its text where it may begin or
  // end a comment marker, and its bytes not yet handed on.
  char quote_ = 0;
  bool wide_ = false;
  char marker_ = 0;
  std::string string_;
  // Of an escape with digits: its letter ('x', 'u' or '0' for octal), digits and value.
  char escape_ = 0;
  int escape_digits_ = 0;
  uint32_t escape_value_ = 0;
  size_t hash_ = 0;
  bool hash_within_ = false;     // the '#' came after the logical line's start
  uint64_t continued_line_ = 0;  // of "pragma", how much followed a '#' beginning a line
};

template <class Sink>
void PatchLexer<Sink>::Take(std::string_view piece) {
  if (!in_line_) {
    in_line_ = true;
    continues_ = false;
    sink_->NewLine(++line_);
  }
  const char* at = piece.data();
  const char* const end = at + piece.size();
  while (at != end) {
    switch (mode_) {
      case Mode::kText: {
        if (Kind(*at) == Char::kWord) {
          const char* const word = at;
          while (++at != end && Kind(*at) == Char::kWord) {
          }
          in_word_ = true;
          blank_ = false;
          at_start_ = false;
          sink_->Word(std::string_view(word, static_cast<size_t>(at - word)));
          continue;
        }
        Text(*at);
        break;
      }
      case Mode::kLineComment:
        return;
      case Mode::kBlock: {
        const void* star = std::memchr(at, '*', static_cast<size_t>(end - at));
        if (star == nullptr) return;
        at = static_cast<const char*>(star);
        mode_ = Mode::kBlockStar;
        break;
      }
      case Mode::kBlockStar:
        if (*at == '/') {
          mode_ = Mode::kText;
          sink_->Comment();
          // A comment closed within its line stands for a blank between tokens.
          if (!at_start_) Blank();
        } else if (*at != '*') {
          mode_ = Mode::kBlock;
        }
        break;
      case Mode::kString:
        String(*at);
        break;
      case Mode::kEscape:
        Escape(*at);
        break;
      case Mode::kEscapeDigits:
        EscapeDigit(*at);
        // A byte that ends an octal escape is read afresh.
        if (mode_ == Mode::kString && escape_ == '0' && escape_digits_ < 0) {
          escape_digits_ = 0;
          continue;
        }
        break;
      case Mode::kSlash:
        mode_ = Mode::kText;
        if (*at == '/' || *at == '*') {
          EndWord();
          sink_->Comment();
          if (*at == '/') {
            mode_ = Mode::kLineComment;
            return;
          }
          mode_ = Mode::kBlock;
          comment_line_ = line_;
          break;
        }
        EndWord();
        sink_->Error(Malformation::kStrayCharacter);
        continue;
      case Mode::kStar:
        mode_ = Mode::kText;
        if (*at == '/') {
          // The end of a comment never opened counts for one, as the flasher only warns of it.
          sink_->Comment();
          break;
        }
        at_start_ = false;
        sink_->Error(Malformation::kStrayCharacter);
        continue;
      case Mode::kBackslash:
        // Not the line's last byte: a '\' that joins nothing.
        mode_ = Mode::kText;
        sink_->Error(Malformation::kStrayCharacter);
        continue;
      case Mode::kHash:
        if (hash_ < kDirectiveWord.size() && *at == kDirectiveWord[hash_]) {
          ++hash_;
          break;
        }
        if (hash_ == kDirectiveWord.size() && hash_within_) {
          // The flasher takes "#pragma" and more for a directive wherever it stands.
          mode_ = Mode::kLineComment;
          sink_->Error(Malformation::kDirectiveWithinLine);
          return;
        }
        if (hash_ == kDirectiveWord.size()) {
          // "#pragma" and anything after it: a directive, right or wrong.
          mode_ = Mode::kText;
          at_start_ = false;
          blank_ = false;
          sink_->Directive();
          continue;
        }
        mode_ = Mode::kLineComment;
        sink_->Comment();
        return;
    }
    ++at;
  }
  if (mode_ == Mode::kString) FlushString();
}

template <class Sink>
void PatchLexer<Sink>::Text(char c) {
  switch (Kind(c)) {
    case Char::kWord:
      break;
    case Char::kBlank:
      Blank();
      return;
    case Char::kColon:
      EndWord();
      blank_ = false;
      at_start_ = false;
      sink_->Colon();
      return;
    case Char::kComma:
      EndWord();
      blank_ = false;
      at_start_ = false;
      sink_->Comma();
      return;
    case Char::kQuote:
      EndWord();
      blank_ = false;
      at_start_ = false;
      quote_ = c;
      wide_ = c == '\'';
      marker_ = 0;
      mode_ = Mode::kString;
      sink_->StringBegin();
      return;
    case Char::kSemicolon:
      EndWord();
      sink_->Comment();
      mode_ = Mode::kLineComment;
      return;
    case Char::kSlash:
      mode_ = Mode::kSlash;
      return;
    case Char::kStar:
      EndWord();
      if (at_start_) {
        mode_ = Mode::kStar;
        return;
      }
      blank_ = false;
      sink_->Error(Malformation::kStrayCharacter);
      return;
    case Char::kBackslash:
      EndWord();
      mode_ = Mode::kBackslash;
      return;
    case Char::kHash:
      EndWord();
      hash_ = 0;
      hash_within_ = !at_start_;
      mode_ = Mode::kHash;
      return;
  }
}

template <class Sink>
void PatchLexer<Sink>::String(char c) {
  if (c == quote_) {
    EndString();
    return;
  }
  if (c == '\\') {
    mode_ = Mode::kEscape;
    marker_ = 0;
    return;
  }
  // The flasher reads a '…' string only without a bare '"' in it.
  if (wide_ && c == '"') sink_->Error(Malformation::kQuoteInWideString);
  // An unescaped "/*", "*/" or "//" would end or begin a comment for the flasher.
  if ((marker_ == '/' && (c == '*' || c == '/')) || (marker_ == '*' && c == '/')) {
    sink_->Error(Malformation::kCommentMarkerInString);
  }
  marker_ = c == '/' || c == '*' ? c : 0;
  Unit(wide_ ? Cp1251CodePoint(static_cast<unsigned char>(c)) : static_cast<unsigned char>(c));
  if (string_.size() >= kStringFlush) FlushString();
}

template <class Sink>
void PatchLexer<Sink>::Escape(char c) {
  mode_ = Mode::kString;
  static constexpr std::string_view kLetters = "abtrnvfe";
  static constexpr char kValues[] = {7, 8, 9, 13, 10, 11, 12, 27};
  if (const size_t letter = kLetters.find(c); letter != std::string_view::npos) {
    Unit(static_cast<unsigned char>(kValues[letter]));
    return;
  }
  switch (c) {
    case '/':
    case '*':
      // Escaped or not, the bytes "/*", "*/" and "//" of a string are the flasher's comment marks.
      Unit(static_cast<unsigned char>(c));
      marker_ = c;
      return;
    case '\\':
    case '"':
    case '\'':
    case '`':
    case ' ':
      Unit(static_cast<unsigned char>(c));
      return;
    case 'x':
    case 'u':
      if (c == 'u' && !wide_) break;
      escape_ = c;
      escape_digits_ = 0;
      escape_value_ = 0;
      mode_ = Mode::kEscapeDigits;
      return;
    default:
      if (c >= '0' && c <= '7') {
        escape_ = '0';
        escape_digits_ = 1;
        escape_value_ = static_cast<uint32_t>(c - '0');
        mode_ = Mode::kEscapeDigits;
        return;
      }
      break;
  }
  sink_->Error(Malformation::kUnknownEscape);
}

template <class Sink>
void PatchLexer<Sink>::EscapeDigit(char c) {
  if (escape_ == '0') {
    if (c >= '0' && c <= '7' && escape_digits_ < 3) {
      escape_value_ = escape_value_ * 8 + static_cast<uint32_t>(c - '0');
      if (++escape_digits_ == 3) EndEscapeDigits();
      return;
    }
    EndEscapeDigits();
    escape_digits_ = -1;  // the byte is read afresh
    return;
  }
  const int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
  if (digit < 0) {
    // Too few digits: the escape is unknown, and the byte is the string's again.
    sink_->Error(Malformation::kUnknownEscape);
    mode_ = Mode::kString;
    String(c);
    return;
  }
  escape_value_ = escape_value_ * 16 + static_cast<uint32_t>(digit);
  if (++escape_digits_ == (escape_ == 'x' ? 2 : 4)) EndEscapeDigits();
}

template <class Sink>
void PatchLexer<Sink>::EndEscapeDigits() {
  mode_ = Mode::kString;
  if (escape_ == '0' && escape_value_ > 0xFF) {
    sink_->Error(Malformation::kUnknownEscape);
  } else if (escape_ == 'x' && !wide_ && escape_value_ >= 0x7F) {
    sink_->Error(Malformation::kEscapeOutOfRange);
  } else {
    Unit(escape_value_);
  }
}

template <class Sink>
void PatchLexer<Sink>::EndLine() {
  if (!in_line_) Take({});
  in_line_ = false;
  continues_ = false;
  switch (mode_) {
    case Mode::kText:
      break;
    case Mode::kSlash:
    case Mode::kStar:
      mode_ = Mode::kText;
      EndWord();
      sink_->Error(Malformation::kStrayCharacter);
      break;
    case Mode::kBackslash:
      mode_ = Mode::kText;
      continues_ = true;
      blank_ = false;
      sink_->Joined();
      return;
    case Mode::kHash:
      // "#", or "#pragma" and nothing more: a comment.
      mode_ = Mode::kText;
      sink_->Comment();
      break;
    case Mode::kLineComment:
      mode_ = Mode::kText;
      break;
    case Mode::kBlockStar:
      mode_ = Mode::kBlock;
      continues_ = true;
      return;
    case Mode::kBlock:
      continues_ = true;
      return;
    case Mode::kEscape:
      // A '\' ending the line goes on with the string on the next.
      mode_ = Mode::kString;
      continues_ = true;
      FlushString();
      return;
    case Mode::kEscapeDigits:
      if (escape_ == '0') {
        EndEscapeDigits();
      } else {
        sink_->Error(Malformation::kUnknownEscape);
        mode_ = Mode::kString;
      }
      [[fallthrough]];
    case Mode::kString:
      sink_->Error(Malformation::kUnclosedString);
      EndString();
      break;
  }
  EndLogicalLine();
}

template <class Sink>
void PatchLexer<Sink>::EndPatch() {
  if (in_line_) EndLine();
  if (!continues_) return;
  // The patch ends within a logical line: a block comment or a line continued.
  if (InBlock()) {
    sink_->Comment();
  } else {
    // A line continued at the patch's end is read as it stands, as the flasher reads it alone.
    continued_line_ = line_;
    if (mode_ == Mode::kString) {
      sink_->Error(Malformation::kUnclosedString);
      EndString();
    }
  }
  EndLogicalLine();
}

}  // namespace sheaf
