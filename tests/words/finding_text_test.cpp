/*
 * Checks that each finding record renders the same way through FindingText as in the full written
 * check report, and what each column holds. One fixture builds a report from three patch files and
 * adds a hand-made firmware report with one mismatch and one span past the firmware's end. Both
 * tests walk FindingRecords in order.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "checked_patches.h"
#include "words/check_report.h"

namespace sheaf {
namespace {

using Lines = std::vector<std::string>;

CheckReport Check(const test_support::NamedPatches& patches) {
  return test_support::CheckedPatches(patches);
}

// A finding of every kind, and two against a firmware.
struct EveryKind : ::testing::Test {
  EveryKind()
      : report(Check({{"a.vkp", "0001: 0102\n0009: 1\n#pragma enable old_equal_ff\nxyz\n"},
                      {"b.vkp", "0002: 00 05\n0003: XX\n/* open"},
                      {"c.vkp", "0020: 01\n0020: 02\\"}})) {
    // The firmware ends at 0x1F, so c.vkp's write at 0x20 is past it and yields the "вне прошивки"
    // row.
    firmware.end = 0x1F;
    firmware.differs.push_back({{0, 1}, 1, 2, "\x01\x02", "\x09\x08"});
    firmware.outside.push_back({{2, 2}, 0x20, 0x20});
  }

  CheckReport report;
  FirmwareReport firmware;
};

// Each record's line is the report's, for the window's words and the command line's.
TEST_F(EveryKind, EachRecordsLineIsTheReportsLine) {
  for (const ReportWords* words : {&WindowReportWords(), &CliReportWords()}) {
    std::string text;
    // The sink may be called several times, so the pieces are appended into one text.
    WriteCheckReport([&text](std::string_view lines) { text += lines; }, *words, report, &firmware);
    Lines report_lines;
    // Only text ending in a newline is split into lines; anything after the last newline is
    // dropped.
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      report_lines.push_back(text.substr(at, end - at));
    }
    // The report's last line is the summary, which matches no finding record.
    report_lines.pop_back();  // the summary

    const FindingText findings(*words, report, &firmware);
    Lines lines;
    for (const FindingRef ref : FindingRecords(report, &firmware)) {
      lines.push_back(findings.Line(ref));
    }
    EXPECT_EQ(lines, report_lines);
    // Eleven records: nine from the patches and two from the firmware, one per row in the columns
    // test.
    EXPECT_EQ(lines.size(), 11u);
  }
}

TEST_F(EveryKind, ColumnsSayWhatTheLineSays) {
  const FindingText findings(WindowReportWords(), report, &firmware);
  std::vector<Lines> rows;
  for (const FindingRef ref : FindingRecords(report, &firmware)) {
    Lines cells;
    // Walks every column index below kFindingColumns; each expected row has five cells to match.
    for (int column = 0; column < kFindingColumns; ++column) {
      cells.push_back(findings.Cell(ref, static_cast<FindingColumn>(column)));
    }
    rows.push_back(cells);
  }
  const std::vector<Lines> expected = {
      {"пересечение", "a.vkp:1", "b.vkp:1", "0x00000002–0x00000002", ""},
      {"изменены старые байты", "b.vkp:1", "a.vkp:1", "0x00000002–0x00000002", "00 / 02"},
      {"записано дважды", "c.vkp:1", "c.vkp:2", "0x00000020–0x00000020", ""},
      {"ошибка в строке", "a.vkp:2", "", "", "нечётное число шестнадцатеричных цифр: 0009: 1"},
      {"заготовка", "b.vkp:2", "", "", "0003: XX"},
      {"непонятная строка", "a.vkp:4", "", "", "xyz"},
      {"комментарий не закрыт", "b.vkp:3", "", "", ""},
      {"не восстановлено", "a.vkp:3", "", "", "old_equal_ff включён"},
      {"не восстановлено", "c.vkp:2", "", "", "последняя строка продолжена знаком \\"},
      {"не совпадает с прошивкой", "a.vkp:1", "", "0x00000001–0x00000002", "0102 / 0908"},
      {"вне прошивки", "c.vkp:2", "", "0x00000020–0x00000020", "прошивка кончается на 0x0000001F"},
  };
  EXPECT_EQ(rows, expected);
}

}  // namespace
}  // namespace sheaf
