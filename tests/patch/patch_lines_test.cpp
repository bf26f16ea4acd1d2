/*
 * Checks PatchLineReader, which sorts each logical line of a patch into empty, comment, directive,
 * corrector, data, template, malformed or not understood, and reports what is still open when the
 * patch ends. Read splits the bytes with TextLines, feeds each line to the reader and turns each
 * finished PatchLine into a short text with Described, so each table case compares one list of
 * strings. Every case is run three ways: with each line fed whole, cut in two at every place, and
 * fed byte by byte through Take and End. All three must give the same list.
 */
#include "patch/patch_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "hex_bytes.h"
#include "text/text_lines.h"

namespace sheaf {
namespace {

using Lines = std::vector<std::string>;
using test_support::HexBytes;

// The words the table below names each malformation by, in its enum's order.
constexpr const char* kMalformationNames[] = {
    "",
    "address-too-wide",
    "corrector-too-wide",
    "odd-digits",
    "length-mismatch",
    "outside-address-space",
    "empty-record",
    "too-many-groups",
    "not-hexadecimal",
    "stray-character",
    "comma-without-item",
    "text-after-comment",
    "text-after-corrector",
    "number-too-long",
    "no-digits",
    "decimal-digits",
    "number-out-of-range",
    "binary-digits",
    "unknown-escape",
    "escape-out-of-range",
    "comment-marker-in-string",
    "unclosed-string",
    "bad-directive",
    "comment-after-number",
    "quote-in-wide-string",
    "continued-after-new-bytes",
    "directive-within-line",
};
// Keeps the table at one word per malformation, so a value added to the enum without a name here
// fails to compile instead of indexing past the end in Described.
static_assert(std::size(kMalformationNames) == kMalformations);

// Gives the reader's current corrector as well as the line, because a corrector line carries its
// value only in the reader, not in PatchLine.
std::string Described(const PatchLine& line, const PatchLineReader& reader) {
  char text[64];
  // Every description starts with the line number the reader gave the line, then a space.
  const std::string at = std::to_string(line.line) + " ";
  switch (line.kind) {
    case LineKind::kEmpty:
      return at + "empty";
    case LineKind::kComment:
      return at + "comment";
    case LineKind::kDirective:
      return at + "directive";
    case LineKind::kCorrector: {
      const int64_t corrector = reader.corrector();
      // Prints the sign and then the magnitude in hex, so a corrector read from "-0x34a68" shows
      // as "corrector -34A68", not as a two's-complement value.
      std::snprintf(text, sizeof text, "corrector %c%llX", corrector < 0 ? '-' : '+',
                    static_cast<unsigned long long>(corrector < 0 ? -corrector : corrector));
      return at + text;
    }
    case LineKind::kData:
      // The address is printed as eight uppercase hex digits. The old bytes, where there are any,
      // come before ">" and the new bytes after, so "00389C10: 0F 3C" gives "data 00389C10 0F>3C"
      // and "FF: 01" gives "data 000000FF 01".
      std::snprintf(text, sizeof text, "data %08X ", line.address);
      return at + text + (line.old_bytes.empty() ? "" : HexBytes(line.old_bytes) + ">") +
             HexBytes(line.new_bytes);
    case LineKind::kTemplate:
      return at + "template";
    case LineKind::kMalformed:
      // The enum value indexes kMalformationNames directly, which is why the table follows the
      // enum's order.
      return at + "malformed " + kMalformationNames[static_cast<int>(line.malformation)];
    case LineKind::kNotUnderstood:
      return at + "not understood";
  }
  // Reached only when kind holds a value none of the cases name.
  return "?";
}

using Feed = std::function<const PatchLine*(PatchLineReader&, std::string_view line)>;

// Feeds the line in one call; the reader returns the finished line, or null when it holds it open.
const PatchLine* Whole(PatchLineReader& reader, std::string_view line) { return reader.Read(line); }

// Each logical line of `bytes`, split by the build's line rules, as the reader takes it when fed
// by `feed`; then what the patch's end leaves open.
Lines Read(std::string_view bytes, const Feed& feed = Whole) {
  Lines lines;
  PatchLineReader reader;
  TextLines split(bytes);
  // Next yields one logical line at a time, without its line end, following the build's own
  // splitting.
  for (std::string_view line; split.Next(line);) {
    // A null result means the reader is still holding the line, inside a block comment or after a
    // trailing backslash, so the line appears later under the number the reader gives it or not at
    // all.
    if (const PatchLine* parsed = feed(reader, line)) lines.push_back(Described(*parsed, reader));
  }
  // A line still continued when the patch ends comes out only here, as "5 data 00000100 FF>01"
  // does in WhatAPatchLeavesOpen.
  if (const PatchLine* cut = reader.EndPatch()) lines.push_back(Described(*cut, reader));
  // A zero line number means nothing of that kind is open.
  const LeftOpen left = reader.left_open();
  if (left.comment_line != 0)
    lines.push_back("open comment from " + std::to_string(left.comment_line));
  if (left.continued_line != 0)
    lines.push_back("continued at " + std::to_string(left.continued_line));
  for (size_t i = 0; i < kDirectives.size(); ++i) {
    if (left.directive_lines[i] != 0) {
      lines.push_back(std::string(kDirectives[i].name) + " left at " +
                      std::to_string(left.directive_lines[i]));
    }
  }
  return lines;
}

// name is the test's name and trace label, bytes a whole patch, and meaning the exact list Read
// must return for it.
struct LineCase {
  const char* name;
  std::string bytes;
  Lines meaning;
};

// Without this, gtest would print the raw bytes of a failing case instead of its name.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class PatchLinesTest : public ::testing::TestWithParam<LineCase> {};

// The reference run: each line fed whole.
TEST_P(PatchLinesTest, ReadsEachLineForWhatItIs) {
  EXPECT_EQ(Read(GetParam().bytes), GetParam().meaning);
}

// Every line cut in two at each place, and every line byte by byte, means what it means whole.
TEST_P(PatchLinesTest, ReadsALineInPiecesAsWhole) {
  // cut runs up to the length of the whole patch, so for every line it reaches every split point,
  // including before the first byte and after the last.
  const std::string& bytes = GetParam().bytes;
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    EXPECT_EQ(Read(bytes,
                   [cut](PatchLineReader& reader, std::string_view line) {
                     // A cut past a line's end is clipped, so the line goes in whole followed by
                     // an empty piece, and the reader has to accept empty pieces too.
                     const size_t at = std::min(cut, line.size());
                     reader.Take(line.substr(0, at));
                     reader.Take(line.substr(at));
                     // End finishes the pieces taken so far and answers as Read would have
                     // answered for the whole line.
                     return reader.End();
                   }),
              GetParam().meaning)
        << "cut at " << cut;
  }
  EXPECT_EQ(Read(bytes,
                 [](PatchLineReader& reader, std::string_view line) {
                   // An empty line makes no Take call at all, so End alone has to report it as
                   // empty.
                   for (size_t i = 0; i < line.size(); ++i) reader.Take(line.substr(i, 1));
                   return reader.End();
                 }),
            GetParam().meaning);
}

// Cases worth tracing: correctors replace one another, so "+10" then "+20" then "0: 00" gives
// address 00000020. Addresses wrap in 32 bits: 01335637 plus FEF1DB5C is 100253193, kept as
// 00253193, and -200 plus 100 gives FFFFFF00. Subtracting 34A68 from 00389C10 gives 003551A8. In
// OutsideTheAddressSpace, two bytes at FFFFFFFF are malformed while one byte there is not. The
// last lambda names each instance after LineCase::name, so names must be unique and usable as
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, PatchLinesTest,
    ::testing::Values(
        LineCase{"CommentsAndEmptyLinesCrLf",
                 ";Longer backlight\r\n// two slashes\r\n\r\n \t \r\n  ; indented\r\n# hash\r\n",
                 {"1 comment", "2 comment", "3 empty", "4 empty", "5 comment", "6 comment"}},
        LineCase{"CommentsAndEmptyLinesLf",
                 ";Longer backlight\n// two slashes\n\n \t \n  ; indented\n#PRAGMA x\n",
                 {"1 comment", "2 comment", "3 empty", "4 empty", "5 comment", "6 comment"}},
        LineCase{"Windows1251Comments",
                 ";\xD0\xF3\xF1\xF1\xEA\xE8\xE9 \xF8\xF0\xE8\xF4\xF2\r\n"
                 "00389C10: 0F 3C ;\xE1\xFB\xEB\xEE 15 \xF1\r\n"
                 "00389C14: 0F 3C //\xF1\xF2\xE0\xEB\xEE\r\n"
                 "00389C18: 0F 3C #\xF1\xF2\xE0\xEB\xEE\r\n"
                 "/* \xC1\xEB\xEE\xEA\r\n\xEA\xEE\xEC\xEC\xE5\xED\xF2\xE0\xF0\xE8\xFF */\r\n",
                 {"1 comment", "2 data 00389C10 0F>3C", "3 data 00389C14 0F>3C",
                  "4 data 00389C18 0F>3C", "5 comment"}},
        // A block comment open at a line's end joins the lines it spans into one.
        LineCase{"BlockCommentSpansLines",
                 "/* start\r\n00389C10: 0F 3C\r\nend */ 00389C14: 01 02 /* again */\r\n"
                 "10: 01 /* a\r\n b */ 20: 02\r\n",
                 {"3 data 00389C14 01>02", "5 malformed text-after-comment"}},
        LineCase{"BlockCommentEndsTheData",
                 "00389C10:/*old*/0F 3C\n10: 0F/**/3C\n/* a */ /* b */\n00/**/10: AB\n",
                 {"1 malformed empty-record", "2 malformed text-after-comment", "3 comment",
                  "4 not understood"}},
        LineCase{"BlockCommentClosesOnlyAfterItsOpening",
                 "/*/ still open\n*/\n/* a *\n/ 10: 01 */ 20: 02\n",
                 {"1 comment", "4 data 00000020 02"}},
        LineCase{"StraySlashesAndBackslashes",
                 "10: 01 /\n+10/\n10: 01 / 02\n10: 01 */\n10: 01\\02\n",
                 {"1 malformed stray-character", "2 malformed text-after-corrector",
                  "3 malformed stray-character", "4 malformed stray-character",
                  "5 malformed stray-character"}},
        LineCase{"UnclosedBlockComment",
                 "10: 0F /* open\r\n20: 01\r\n",
                 {"1 data 00000010 0F", "open comment from 1"}},
        LineCase{
            "Directives",
            "#pragma enable old_equal_ff\r\n  #pragma\tdisable   old_equal_ff ; c\n"
            "#pragma disable undo /* c */\n#pragma enable undo\n#pragma\n#define x\n",
            {"1 directive", "2 directive", "3 directive", "4 directive", "5 comment", "6 comment"}},
        LineCase{
            "BadDirectives",
            "#pragma enable\n#pragma foo undo\n#pragma enable UNDO\n#pragmaX enable undo\n"
            "#pragma enable undo extra\n#pragma \n#pragma enable \\\nundo\n",
            {"1 malformed bad-directive", "2 malformed bad-directive", "3 malformed bad-directive",
             "4 malformed bad-directive", "5 malformed bad-directive", "6 malformed bad-directive",
             "7 malformed bad-directive"}},
        LineCase{"OldEqualFfFillsTheOldBytes",
                 "#pragma enable old_equal_ff\nA0000010: 0304\nA0000010: 01 02\n"
                 "#pragma disable old_equal_ff\nA0000010: 0304\n",
                 {"1 directive", "2 data A0000010 FFFF>0304", "3 data A0000010 01>02",
                  "4 directive", "5 data A0000010 0304"}},
        LineCase{"CorrectorsReplaceOneAnother",
                 "+A0000000\n00389C10: 0F 3C\n-0x34a68\n0x00389C10: 0f 3c\n+0\nFF: 01\n"
                 "+10\n+20\n0: 00\n",
                 {"1 corrector +A0000000", "2 data A0389C10 0F>3C", "3 corrector -34A68",
                  "4 data 003551A8 0F>3C", "5 corrector +0", "6 data 000000FF 01",
                  "7 corrector +10", "8 corrector +20", "9 data 00000020 00"}},
        // The flasher adds in 32 bits.
        LineCase{"AddressesWrapPast32Bits",
                 "+FEF1DB5C\n01335637: 36 30\n-200\n100: 01\n",
                 {"1 corrector +FEF1DB5C", "2 data 00253193 36>30", "3 corrector -200",
                  "4 data FFFFFF00 01"}},
        LineCase{
            "EitherCaseOfHexAndAddressPrefix",
            "+0Xa0 ;c\r\n0X10: ab Cd\r\n-0\r\n0xABCDEF01: eF\r\n",
            {"1 corrector +A0", "2 data 000000B0 AB>CD", "3 corrector +0", "4 data ABCDEF01 EF"}},
        LineCase{"HexadecimalGroups",
                 "0012A4F0: 0A00 0000\n0012A4F4:1C46\t00BF\n000000389C10: 0F\n"
                 "FFFFFFFF: 01\n00520000:   00000000   20212223   // fonts\n",
                 {"1 data 0012A4F0 0A00>0000", "2 data 0012A4F4 1C46>00BF", "3 data 00389C10 0F",
                  "4 data FFFFFFFF 01", "5 data 00520000 00000000>20212223"}},
        LineCase{"Numbers",
                 "1: 0xA0811713 0x123\n2: 0i255 0i16\n3: 0i-005,0i00016 0i-00128,0i+127\n"
                 "4: 0n101100100 0n1011\n5: 0i1234567890 0i-1234567890\n"
                 "6: 0i12345678901234567890\n7: 0x0 0i-0\n",
                 {"1 data 00000001 131781A0>2301", "2 data 00000002 FF>10",
                  "3 data 00000003 FB1000>80FF7F", "4 data 00000004 6401>0B",
                  "5 data 00000005 D2029649>2EFD69B6", "6 data 00000006 D20A1FEB8CA954AB",
                  "7 data 00000007 00>00"}},
        LineCase{"Strings",
                 "1: \"AB\" '\xC6'\n2: 'AB' \"\\x41\\101\\n\"\n3: \"a\\/\\*b\"\n"
                 "4: \"\\a\\b\\t\\r\\n\\v\\f\\e\\\\\\/\\*\\\"\\'\\`\\ \"\n"
                 "5: '\\u0416\\377\\x80'\n6: \"a;b#c\"\n7: \"AB\\\nCD\"\n",
                 {"1 data 00000001 4142>1604", "2 data 00000002 41004200>41410A",
                  "3 data 00000003 612F2A62", "4 data 00000004 0708090D0A0B0C1B5C2F2A22276020",
                  "5 data 00000005 1604FF008000", "6 data 00000006 613B622363",
                  "7 data 00000007 41424344"}},
        LineCase{"CommaGroupsAndItemsSideBySide",
                 "87FC00: 0200,3C,3C9F02\n1: 0102, 0304\n2: \"AB\"0102,0x12\"C\"\n"
                 "3: 01,,02,\n4: 01,\\\n02\n",
                 {"1 data 0087FC00 02003C3C9F02", "2 data 00000001 0102>0304",
                  "3 data 00000002 414201021243", "4 data 00000003 0102", "5 data 00000004 0102"}},
        LineCase{"LinesContinued",
                 "100: 0102 \\\n  0304\n100:\\\n 01\n",
                 {"1 data 00000100 0102>0304", "3 data 00000100 01"}},
        LineCase{"OldBytesLongerThanNew", "100: 0102 AA\n", {"1 data 00000100 0102>AA"}},
        LineCase{"Templates",
                 "100: 2F xx\n100: 0i1x\n100: ?? 01\n100: 0xYYYY\n100: \"A\"XX\n100: 0i-?\n"
                 "100: MSML\n100: 0i+xx\n100: 0i?9\n100: 0i1x?\n",
                 {"1 template", "2 template", "3 template", "4 template", "5 template",
                  "6 template", "7 template", "8 template", "9 template", "10 template"}},
        LineCase{"LoneCrIsDropped",
                 "00389C10: 0F\r3C\r\n+\rA0\r\n",
                 {"1 data 00389C10 0F3C", "2 corrector +A0"}},
        LineCase{"Malformed",
                 "10: 0F0 3C3\n10: 0F 3C3C\n100000000: 0F\n10:\n10: ;c\n10: 01 02 03\n"
                 "10: 0G\n10: 0102 ,0304\n10: ,01\n10: 0x123456789\n10: 0x\n10: 0i0016\n"
                 "10: 0i-128\n10: 0i256\n10: 0n123\n10: \"\\q\"\n10: \"\\x7F\"\n"
                 "10: \"a/*b\"\n10: \"abc\n10: 0x000000001\n10: 0i99999999999999999999\n"
                 "10: 0X12\n10: XY\n10: 'a\"b'\n10: 0i4y8\n10: 0i12?\n10: 0i+10x75\n"
                 "10: 0ix 0xF//c\n10: 01 02 \\\n\n10: 01 #pragma enable undo\n",
                 {"1 malformed odd-digits",
                  "2 malformed length-mismatch",
                  "3 malformed address-too-wide",
                  "4 malformed empty-record",
                  "5 malformed empty-record",
                  "6 malformed too-many-groups",
                  "7 malformed not-hexadecimal",
                  "8 malformed comma-without-item",
                  "9 malformed comma-without-item",
                  "10 malformed number-too-long",
                  "11 malformed no-digits",
                  "12 malformed decimal-digits",
                  "13 malformed number-out-of-range",
                  "14 malformed number-out-of-range",
                  "15 malformed binary-digits",
                  "16 malformed unknown-escape",
                  "17 malformed escape-out-of-range",
                  "18 malformed comment-marker-in-string",
                  "19 malformed unclosed-string",
                  "20 malformed number-too-long",
                  "21 malformed number-out-of-range",
                  "22 malformed not-hexadecimal",
                  "23 malformed not-hexadecimal",
                  "24 malformed quote-in-wide-string",
                  "25 malformed number-out-of-range",
                  "26 malformed odd-digits",
                  "27 malformed decimal-digits",
                  "28 malformed comment-after-number",
                  "29 malformed continued-after-new-bytes",
                  "31 malformed directive-within-line"}},
        LineCase{"TooWideCorrectorLeavesTheOneBefore",
                 "+A0000000\n+100000000\n10: 0F\n+10:\n+10\\\n\n",
                 {"1 corrector +A0000000", "2 malformed corrector-too-wide", "3 data A0000010 0F",
                  "4 malformed text-after-corrector", "5 malformed text-after-corrector"}},
        LineCase{"OutsideTheAddressSpace",
                 "FFFFFFFF: 0102\nFFFFFFFF: 0102 01\n+FFFFFFFF\n1: 00\n",
                 {"1 malformed outside-address-space", "2 malformed outside-address-space",
                  "3 corrector +FFFFFFFF", "4 data 00000000 00"}},
        LineCase{"NotUnderstood",
                 "hello\n00389C10 0F 3C\n00389C10 : 0F\n+ A0\n+\n/ 10: 0F\n"
                 "\xCF\xF0\xE8\xE2\xE5\xF2\n0x: 01\n+0x\n\"a\": 01\n",
                 {"1 not understood", "2 not understood", "3 not understood", "4 not understood",
                  "5 not understood", "6 not understood", "7 not understood", "8 not understood",
                  "9 not understood", "10 not understood"}},
        LineCase{
            "WhatAPatchLeavesOpen",
            "#pragma enable old_equal_ff\n#pragma disable undo\n#pragma enable undo\n"
            "#pragma disable warn_no_old_on_apply\n100: 01 \\\n",
            {"1 directive", "2 directive", "3 directive", "4 directive", "5 data 00000100 FF>01",
             "continued at 5", "old_equal_ff left at 1", "warn_no_old_on_apply left at 4"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace sheaf
