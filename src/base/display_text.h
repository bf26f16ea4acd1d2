#pragma once

#include <string>
#include <string_view>

namespace sheaf {

bool IsValidUtf8(std::string_view bytes);

// Bytes as a person should see them, in UTF-8: valid UTF-8 stays as it is, anything else is
// read as Windows-1251. For showing only; nothing shown is ever written back.
std::string ShownUtf8(std::string_view bytes);

// The code point of a Windows-1251 byte (0x98, unassigned, is U+0098).
char16_t Cp1251CodePoint(unsigned char byte);

// Windows-1251 bytes as UTF-8.
std::string Cp1251ToUtf8(std::string_view bytes);

// Bytes as one line of readable UTF-8, for names and lines that a reader takes one a line: as
// ShownUtf8 shows them, with each character that would break the line or hide escaped (a
// control character as \n, \r, \t, \xHH below U+0080 and \uHHHH from it, U+2028, U+2029 and
// the byte-order mark U+FEFF as \uHHHH), and the escape character itself as \\ where it
// separates no folders.
std::string ShownOneLine(std::string_view bytes);

// Bytes cut off at some length: without the start of a character that the cut split, when they
// are valid UTF-8 up to it; otherwise (Windows-1251) as they are.
std::string_view WholeCharacters(std::string_view cut);

}  // namespace sheaf
