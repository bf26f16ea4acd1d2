#include "patch/patch_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "hex_bytes.h"
#include "text/text_lines.h"

namespace sheaf {
namespace {

using Lines = std::vector<std::string>;
using testing::HexBytes;

std::string Described(const PatchLine& line, const PatchLineReader& reader) {
  static const char* const kMalformations[] = {
      "",           "address-too-wide", "corrector-too-wide",
      "odd-digits", "length-mismatch",  "outside-address-space"};
  char text[64];
  switch (line.kind) {
    case LineKind::kEmpty:
      return "empty";
    case LineKind::kComment:
      return "comment";
    case LineKind::kDirective:
      return "directive";
    case LineKind::kCorrector: {
      const int64_t corrector = reader.corrector();
      std::snprintf(text, sizeof text, "corrector %c%llX", corrector < 0 ? '-' : '+',
                    static_cast<unsigned long long>(corrector < 0 ? -corrector : corrector));
      return text;
    }
    case LineKind::kData:
      std::snprintf(text, sizeof text, "data %08X ", line.address);
      return text + (line.old_bytes.empty() ? "" : HexBytes(line.old_bytes) + ">") +
             HexBytes(line.new_bytes);
    case LineKind::kMalformed:
      return std::string("malformed ") + kMalformations[static_cast<int>(line.malformation)];
    case LineKind::kNotUnderstood:
      return "not understood";
  }
  return "?";
}

using Feed = std::function<const PatchLine&(PatchLineReader&, std::string_view line)>;

const PatchLine& Whole(PatchLineReader& reader, std::string_view line) { return reader.Read(line); }

// Each line of `bytes`, split by the build's line rules, as the reader takes it when fed by
// `feed`; a block comment left open shows last.
Lines Read(std::string_view bytes, const Feed& feed = Whole) {
  Lines lines;
  PatchLineReader reader;
  TextLines split(bytes);
  for (std::string_view line; split.Next(line);)
    lines.push_back(Described(feed(reader, line), reader));
  if (reader.OpenCommentLine() != 0) {
    lines.push_back("open comment from " + std::to_string(reader.OpenCommentLine()));
  }
  return lines;
}

struct LineCase {
  const char* name;
  std::string bytes;
  Lines meaning;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class PatchLinesTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(PatchLinesTest, ReadsEachLineForWhatItIs) {
  EXPECT_EQ(Read(GetParam().bytes), GetParam().meaning);
}

// Every line cut in two at each place, and every line byte by byte, means what it means whole.
TEST_P(PatchLinesTest, ReadsALineInPiecesAsWhole) {
  const std::string& bytes = GetParam().bytes;
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    EXPECT_EQ(Read(bytes,
                   [cut](PatchLineReader& reader, std::string_view line) -> const PatchLine& {
                     const size_t at = std::min(cut, line.size());
                     reader.Take(line.substr(0, at));
                     reader.Take(line.substr(at));
                     return reader.End();
                   }),
              GetParam().meaning)
        << "cut at " << cut;
  }
  EXPECT_EQ(Read(bytes,
                 [](PatchLineReader& reader, std::string_view line) -> const PatchLine& {
                   for (size_t i = 0; i < line.size(); ++i) reader.Take(line.substr(i, 1));
                   return reader.End();
                 }),
            GetParam().meaning);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatchLinesTest,
    ::testing::Values(
        LineCase{"CommentsAndEmptyLinesCrLf",
                 ";Longer backlight\r\n// two slashes\r\n\r\n \t \r\n  ; indented\r\n",
                 {"comment", "comment", "empty", "empty", "comment"}},
        LineCase{"CommentsAndEmptyLinesLf",
                 ";Longer backlight\n// two slashes\n\n \t \n  ; indented\n",
                 {"comment", "comment", "empty", "empty", "comment"}},
        LineCase{"Windows1251Comments",
                 ";\xD0\xF3\xF1\xF1\xEA\xE8\xE9 \xF8\xF0\xE8\xF4\xF2\r\n"
                 "00389C10: 0F 3C ;\xE1\xFB\xEB\xEE 15 \xF1\r\n"
                 "00389C14: 0F 3C //\xF1\xF2\xE0\xEB\xEE\r\n"
                 "/* \xC1\xEB\xEE\xEA\r\n\xEA\xEE\xEC\xEC\xE5\xED\xF2\xE0\xF0\xE8\xFF */\r\n",
                 {"comment", "data 00389C10 0F>3C", "data 00389C14 0F>3C", "comment", "comment"}},
        LineCase{"BlockCommentSpansLines",
                 "/* start\r\n00389C10: 0F 3C\r\nend */ 00389C14: 01 02 /* again */\r\n",
                 {"comment", "comment", "data 00389C14 01>02"}},
        LineCase{"BlockCommentIsABlankWithinALine",
                 "00389C10:/*old*/0F/**/3C\n/* a */ /* b */\n00/**/10: AB\n",
                 {"data 00389C10 0F>3C", "comment", "not understood"}},
        LineCase{"BlockCommentClosesOnlyAfterItsOpening",
                 "/*/ still open\n*/\n",
                 {"comment", "comment"}},
        LineCase{"StarAndSlashOnTwoLinesCloseNothing",
                 "/* a *\n/ 10: 01 */ 20: 02\n",
                 {"comment", "data 00000020 02"}},
        LineCase{
            "SlashLastInTheLineIsText", "10: 01 /\n+10/\n", {"not understood", "not understood"}},
        LineCase{"MarksWithinCommentsCountForNothing",
                 "; /* not opened\n00389C10: 0F 3C\n/* ; // */ 00389C14: 3C\n*/ stray\n",
                 {"comment", "data 00389C10 0F>3C", "data 00389C14 3C", "not understood"}},
        LineCase{"UnclosedBlockComment",
                 "10: 0F /* open\r\n20: 01\r\n",
                 {"data 00000010 0F", "comment", "open comment from 1"}},
        LineCase{"Directives",
                 "#pragma enable old_equal_ff\r\n  #define x ; note\n#\n",
                 {"directive", "directive", "directive"}},
        LineCase{"CorrectorsReplaceOneAnother",
                 "+A0000000\n00389C10: 0F 3C\n-0x34a68\n0x00389C10: 0f 3c\n+0\nFF: 01\n"
                 "+10\n+20\n0: 00\n",
                 {"corrector +A0000000", "data A0389C10 0F>3C", "corrector -34A68",
                  "data 003551A8 0F>3C", "corrector +0", "data 000000FF 01", "corrector +10",
                  "corrector +20", "data 00000020 00"}},
        LineCase{"EitherCaseOfHexAndPrefix",
                 "+0Xa0 ;c\r\n0X10: ab Cd\r\n-0\r\n0xABCDEF01: eF\r\n",
                 {"corrector +A0", "data 000000B0 AB>CD", "corrector +0", "data ABCDEF01 EF"}},
        LineCase{"DataGroups",
                 "0012A4F0: 0A00 0000\n0012A4F4:1C46\t00BF\n000000389C10: 0F\n"
                 "FFFFFFFF: 01\n00520000:   00000000   20212223   // fonts\n",
                 {"data 0012A4F0 0A00>0000", "data 0012A4F4 1C46>00BF", "data 00389C10 0F",
                  "data FFFFFFFF 01", "data 00520000 00000000>20212223"}},
        LineCase{"EmptyLinesWithinABlockCommentAreComments",
                 "/* open\r\n\r\n\t\r\n*/\r\n\r\n",
                 {"comment", "comment", "comment", "comment", "empty"}},
        LineCase{
            "BlanksPrefixesAndZerosAroundPlainDataLines",
            "  \t0x00389C10:\t0F\t 3C \t\n0X0: 00\n10:0F\n"
            "0000000000000000000010: 01 02 \n10: 0F3G\n10: 0F 3C x\n10: 0F\t3C;\n",
            {"data 00389C10 0F>3C", "data 00000000 00", "data 00000010 0F", "data 00000010 01>02",
             "not understood", "not understood", "data 00000010 0F>3C"}},
        LineCase{"LoneCrIsDropped",
                 "00389C10: 0F\r3C\r\n+\rA0\r\n",
                 {"data 00389C10 0F3C", "corrector +A0"}},
        LineCase{"Malformed",
                 "10: 0F0 3C3\n10: 0F3\n10: 0F 3C3\n10: 0F 3C3C\n100000000: 0F\n"
                 "0x0000000100000000: 0F\n",
                 {"malformed odd-digits", "malformed odd-digits", "malformed odd-digits",
                  "malformed length-mismatch", "malformed address-too-wide",
                  "malformed address-too-wide"}},
        LineCase{"TooWideCorrectorLeavesTheOneBefore",
                 "+A0000000\n+100000000\n10: 0F\n",
                 {"corrector +A0000000", "malformed corrector-too-wide", "data A0000010 0F"}},
        LineCase{
            "OutsideTheAddressSpace",
            "-20\n10: 0F\n1F: 0F 3C\n+FFFFFFFF\n1: 00\n+0\nFFFFFFFF: 0102\n"
            "+A0000000\nA0000000: 01\n",
            {"corrector -20", "malformed outside-address-space", "malformed outside-address-space",
             "corrector +FFFFFFFF", "malformed outside-address-space", "corrector +0",
             "malformed outside-address-space", "corrector +A0000000",
             "malformed outside-address-space"}},
        LineCase{"ZeroXIsAPrefixOnlyBeforeADigit",
                 "+0x\n0x\n+0xg\n0x1F: 00\n0x0x1: 00\n",
                 {"not understood", "not understood", "not understood", "data 0000001F 00",
                  "not understood"}},
        LineCase{"BlanksEndACorrector",
                 "+A0 \t\n+A0 1\n+A0/**/\n",
                 {"corrector +A0", "not understood", "corrector +A0"}},
        LineCase{"ShapeComesBeforeValues",
                 "100000000: 0F 3C 4D\n+1000000000 x\n",
                 {"not understood", "not understood"}},
        LineCase{"NotUnderstood",
                 "hello\n00389C10 0F 3C\n00389C10 : 0F\n00389C10:\n10: 0F 3C 4D\n10: 0x0F\n"
                 "+ A0\n+A0 junk\n+\n10: 0G\n/ 10: 0F\n\xCF\xF0\xE8\xE2\xE5\xF2\n0x: 01\n",
                 Lines(13, "not understood")}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace sheaf
