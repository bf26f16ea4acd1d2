#include "base/display_text.h"

#include <cstdint>

namespace sheaf {

namespace {

// Code points of the bytes 0x80 to 0xFF in Windows-1251.
constexpr char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The length of the UTF-8 character that `lead` begins; 0 for any other byte.
size_t CharacterLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// The code point of the character of `length` bytes at `at`, whose bytes after the first are
// continuation bytes.
uint32_t CodePoint(std::string_view utf8, size_t at, size_t length) {
  constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  uint32_t code = static_cast<unsigned char>(utf8[at]) & kLeadBits[length];
  for (size_t k = 1; k < length; ++k) code = (code << 6) | (utf8[at + k] & 0x3F);
  return code;
}

// Characters that split a line for many readers, or show as nothing.
bool BreaksOrHides(uint32_t code) {
  return (code >= 0x80 && code <= 0x9F) || code == 0x2028 || code == 0x2029 || code == 0xFEFF;
}

void AppendHex(std::string& out, uint32_t code, int digits) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  // The least code point of each length: a smaller one is an overlong form.
  constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    const size_t length = CharacterLength(lead);
    if (length == 0 || bytes.size() - i < length) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    // Surrogates and code points past U+10FFFF are not UTF-8 either.
    const uint32_t code = CodePoint(bytes, i, length);
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

char16_t Cp1251CodePoint(unsigned char byte) {
  return byte < 0x80 ? byte : kCp1251High[byte - 0x80];
}

std::string Cp1251ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) AppendUtf8(out, Cp1251CodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::string ShownUtf8(std::string_view bytes) {
  return IsValidUtf8(bytes) ? std::string(bytes) : Cp1251ToUtf8(bytes);
}

std::string ShownOneLine(std::string_view bytes) {
  // Where the backslash separates folders it is never part of a name.
#ifdef _WIN32
  constexpr bool kEscapeBackslash = false;
#else
  constexpr bool kEscapeBackslash = true;
#endif
  const std::string text = ShownUtf8(bytes);
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t length = CharacterLength(static_cast<unsigned char>(text[i]));
    const uint32_t code = CodePoint(text, i, length);
    if (code == '\n') {
      shown += "\\n";
    } else if (code == '\r') {
      shown += "\\r";
    } else if (code == '\t') {
      shown += "\\t";
    } else if (code == '\\' && kEscapeBackslash) {
      shown += "\\\\";
    } else if (code < 0x20 || code == 0x7F) {
      shown += "\\x";
      AppendHex(shown, code, 2);
    } else if (BreaksOrHides(code)) {
      shown += "\\u";
      AppendHex(shown, code, 4);
    } else {
      shown.append(text, i, length);
    }
    i += length;
  }
  return shown;
}

std::string_view WholeCharacters(std::string_view cut) {
  // Back over the bytes after the last lead byte: a character has at most three.
  size_t lead = cut.size();
  while (lead > 0 && cut.size() - lead < 3 &&
         (static_cast<unsigned char>(cut[lead - 1]) & 0xC0) == 0x80) {
    --lead;
  }
  // The cut split that character when it has fewer bytes than its lead byte begins.
  if (lead > 0 &&
      CharacterLength(static_cast<unsigned char>(cut[lead - 1])) > cut.size() - lead + 1) {
    const std::string_view whole = cut.substr(0, lead - 1);
    if (IsValidUtf8(whole)) return whole;
  }
  return cut;
}

}  // namespace sheaf
