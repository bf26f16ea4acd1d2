// The findings window: opened by a build whose check must be seen, and by "Проверить"; its
// firmware row. The same on every backend.
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "faulty_disk.h"
#include "window_fixture.h"

namespace sheaf::test_support {
namespace {

using sheaf::test_support::PrintTo;
using Lines = std::vector<std::string>;

std::string Summary(int patches, int ranges, int overlaps, int mismatches, int malformed,
                    int open_comments) {
  return "Прочитано патчей: " + std::to_string(patches) +
         ", записано диапазонов байт: " + std::to_string(ranges) +
         ", директив: 0. Пересечений: " + std::to_string(overlaps) +
         ", изменённых старых байт: " + std::to_string(mismatches) +
         ", диапазонов, записанных дважды: 0, строк с ошибкой: " + std::to_string(malformed) +
         ", непонятных строк: 0, незакрытых комментариев: " + std::to_string(open_comments) + ".";
}

// What the findings window showed while it was open.
struct Seen {
  bool opened = false;
  bool owner_took_input = true;
  size_t rows = 0;
  Lines lines;
};

class FindingsTest : public WindowTest {
 protected:
  // What the window shows, as the report's lines: the rows of the pair chosen copied from the
  // table, then the summary.
  static Lines Shown(TForm2& findings) {
    Lines lines;
    const std::string copied = probe::Copy(findings.ListView2, true);
    for (size_t at = 0; at < copied.size();) {
      const size_t end = std::min(copied.find('\n', at), copied.size());
      lines.push_back(copied.substr(at, end - at));
      at = end + 1;
    }
    for (const std::string& line : LinesOf(findings.Memo1)) lines.push_back(line);
    return lines;
  }

  // Once the findings window is open: notes what it shows, does `more` in it, and closes it
  // with "Закрыть", or with its close button.
  void ReadFindingsWhenOpen(TForm1& form, Seen& seen, std::function<void(TForm2&)> more = nullptr,
                            bool close_button = false) {
    WhenFindingsOpen(form, [&form, &seen, more, close_button](TForm2& findings) {
      seen.opened = true;
      seen.owner_took_input = probe::TakesInput(form);
      seen.rows = probe::RowsOf(findings.ListView2).size();
      seen.lines = Shown(findings);
      if (more) more(findings);
      if (close_button) {
        probe::CloseButton(findings);
      } else {
        probe::Click(findings.Button3);
      }
    });
  }
};

struct FindingsCase {
  const char* name;
  std::map<std::string, std::string> patches;  // below src/
  Lines findings;                              // without the summary; none: no window
  std::string summary;
};

const FindingsCase kFindingsCases[] = {
    {"Overlap",
     {{"a.vkp", "0001: 01\r\n"}, {"b.vkp", "0001: 02\r\n"}},
     {"пересечение: a.vkp:1 и b.vkp:1 пишут 0x00000001–0x00000001"},
     Summary(2, 2, 1, 0, 0, 0)},
    {"ChangedOldBytes",
     {{"a.vkp", "0001: 00 01"}, {"b.vkp", "0001: 00 02"}},
     {"пересечение: a.vkp:1 и b.vkp:1 пишут 0x00000001–0x00000001",
      "изменены старые байты: b.vkp:1 ожидает 00 по адресам 0x00000001–0x00000001, а a.vkp:1 "
      "записал 01"},
     Summary(2, 2, 1, 1, 0, 0)},
    // A malformed line is listed once the window opens, but opens nothing by itself.
    {"CommentNeverClosed",
     {{"a.vkp", "0001: 01\r\n/* the rest\r\n0002: 02\r\n"}, {"b.vkp", "0002: 123"}},
     {"ошибка в строке: b.vkp:1: нечётное число шестнадцатеричных цифр: 0002: 123",
      "комментарий не закрыт: a.vkp:2"},
     Summary(2, 1, 0, 0, 1, 1)},
    {"MalformedOnly", {{"a.vkp", "0001: 012"}, {"b.vkp", "0002: 02"}}, {}, ""},
    {"Clean", {{"a.vkp", "0001: 01"}, {"b.vkp", "0002: 02"}}, {}, ""},
};

class BuildFindingsTest : public FindingsTest,
                          public ::testing::WithParamInterface<FindingsCase> {};

TEST_P(BuildFindingsTest, OpenAfterTheBuildsBoxWhenTheyMustBeSeen) {
  const FindingsCase& c = GetParam();
  for (const auto& [path, bytes] : c.patches) tree_.Write("src/" + path, bytes);
  TForm1& form = Open();
  boxes_.clear();
  form.Edit1.SetText(tree_.Path("src"));
  Seen seen;
  ReadFindingsWhenOpen(form, seen);

  Click(form.Button6);
  probe::CancelLater();

  EXPECT_EQ(Boxes(), std::vector<forms::BoxRequest>{kMergedBox});
  EXPECT_EQ(seen.opened, !c.findings.empty());
  if (c.findings.empty()) return;
  Lines expected = c.findings;
  expected.push_back(c.summary);
  // A row a finding, copied as the report's line.
  EXPECT_EQ(seen.lines, expected);
  EXPECT_EQ(seen.rows, c.findings.size());
  EXPECT_FALSE(seen.owner_took_input);
  EXPECT_FALSE(probe::IsVisible(*form.Findings()));
  EXPECT_TRUE(probe::TakesInput(form));
}

INSTANTIATE_TEST_SUITE_P(Window, BuildFindingsTest, ::testing::ValuesIn(kFindingsCases),
                         CaseName());

// Before any build, "Проверить" checks the folder in the path box; after one, it shows what that
// build merged, whatever the box names now.
TEST_F(FindingsTest, CheckButtonShowsThePathBoxFolderThenTheLastBuild) {
  tree_.Write("src/a.vkp", "0001: 01");
  tree_.Write("src/b.vkp", "0001: 02");
  tree_.Write("other/c.vkp", "0005: 05");
  TForm1& form = Open();
  boxes_.clear();
  const Lines overlap = {"пересечение: a.vkp:1 и b.vkp:1 пишут 0x00000001–0x00000001",
                         Summary(2, 2, 1, 0, 0, 0)};

  form.Edit1.SetText(tree_.Path("other"));
  Seen before_build;
  ReadFindingsWhenOpen(form, before_build);
  Click(form.Button8);
  EXPECT_EQ(before_build.lines, Lines{Summary(1, 1, 0, 0, 0, 0)});

  form.Edit1.SetText(tree_.Path("src"));
  Seen after_build;
  ReadFindingsWhenOpen(form, after_build);
  Click(form.Button6);
  form.Edit1.SetText(tree_.Path("other"));
  Seen again;
  ReadFindingsWhenOpen(form, again);
  Click(form.Button8);

  EXPECT_EQ(after_build.lines, overlap);
  EXPECT_EQ(again.lines, overlap);
  EXPECT_TRUE(again.opened);
  EXPECT_EQ(Boxes(), std::vector<forms::BoxRequest>{kMergedBox});
}

TEST_F(FindingsTest, CheckButtonSaysWhenThePathBoxFolderHoldsNoPatch) {
  tree_.MakeDir("empty");
  TForm1& form = Open();
  boxes_.clear();
  form.Edit1.SetText(tree_.Path("empty"));

  Click(form.Button8);

  EXPECT_EQ(Boxes(), (std::vector<forms::BoxRequest>{{forms::BoxIcon::kNone, "Sheafwright v2.0",
                                                      "В выбранной директории нет vkp патчей"}}));
  EXPECT_EQ(form.Findings(), nullptr);
}

// "Сверить" in the findings window, with the dump and base typed in its boxes.
struct CompareCase {
  const char* name;
  std::string dump;  // written as dump.bin unless the path names another file
  const char* path;  // below the temporary folder
  const char* base;
  Lines lines;  // after "Сверить": the window's list
  forms::BoxRequest box;
};

const std::string kDumpPath = "dump.bin";

const CompareCase kCompareCases[] = {
    {"Fits",
     std::string("\x00\x00\x00\x00", 4),
     "dump.bin",
     "1000",
     {Summary(2, 2, 0, 0, 0, 0) +
      " Несовпадений с прошивкой: 0, строк вне прошивки: 0, патчей, целиком подходящих к "
      "прошивке: 2."},
     {}},
    {"DiffersWithABase",
     std::string("\x00\x00\x00\x07", 4),
     "dump.bin",
     "0x1000",
     {"не совпадает с прошивкой: b.vkp:1 ожидает 00 по адресам 0x00001003–0x00001003, в "
      "прошивке 07",
      Summary(2, 2, 0, 0, 0, 0) +
          " Несовпадений с прошивкой: 1, строк вне прошивки: 0, патчей, целиком подходящих к "
          "прошивке: 1."},
     {}},
    {"Outside",
     std::string("\x00\x00", 2),
     "dump.bin",
     "1000",
     {"вне прошивки: b.vkp:1 пишет 0x00001003–0x00001003, прошивка кончается на 0x00001002",
      Summary(2, 2, 0, 0, 0, 0) +
          " Несовпадений с прошивкой: 0, строк вне прошивки: 1, патчей, целиком подходящих к "
          "прошивке: 1."},
     {}},
    {"BadBase",
     "",
     "dump.bin",
     "10000 0000",
     {},
     {forms::BoxIcon::kError, "Error",
      "База - шестнадцатеричный адрес, \"0x\" можно не писать, не больше FFFFFFFF: 10000 0000"}},
    {"NoDumpNamed",
     "",
     "",
     "0",
     {},
     {forms::BoxIcon::kWarning, "Warning", "Укажите файл прошивки"}},
    {"MissingDump",
     "",
     "missing.bin",
     "0",
     {},
     {forms::BoxIcon::kError, "Error",
      "Не удалось прочитать прошивку @missing.bin: File not found."}},
};

class CompareTest : public FindingsTest, public ::testing::WithParamInterface<CompareCase> {};

TEST_P(CompareTest, HoldsThePatchesAgainstTheDump) {
  const CompareCase& c = GetParam();
  tree_.Write("src/a.vkp", "1000: 00 01\r\n");
  tree_.Write("src/b.vkp", "1003: 00 02");
  if (!c.dump.empty()) tree_.Write(kDumpPath, c.dump);
  TForm1& form = Open();
  boxes_.clear();
  form.Edit1.SetText(tree_.Path("src"));
  Click(form.Button6);
  Seen seen;
  Lines compared;
  ReadFindingsWhenOpen(form, seen, [&](TForm2& findings) {
    findings.Edit1.SetText(*c.path ? tree_.Path(c.path) : "");
    findings.Edit2.SetText(c.base);
    Click(findings.Button2);
    compared = Shown(findings);
  });

  Click(form.Button8);

  EXPECT_EQ(seen.lines, Lines{Summary(2, 2, 0, 0, 0, 0)});
  EXPECT_EQ(compared, c.lines.empty() ? seen.lines : c.lines);
  std::vector<forms::BoxRequest> boxes = {kMergedBox};
  if (!c.box.text.empty()) {
    forms::BoxRequest box = c.box;
    if (const size_t at = box.text.find('@'); at != std::string::npos) {
      box.text.replace(at, 1, tree_.Folder(""));
    }
    boxes.push_back(box);
  }
  EXPECT_EQ(Boxes(), boxes);
  EXPECT_FALSE(probe::WaitCursorShown());
}

INSTANTIATE_TEST_SUITE_P(Window, CompareTest, ::testing::ValuesIn(kCompareCases), CaseName());

// "Сверить" reads the dump off the window's thread: a dump of three pieces, the first read and
// the second held.
class CompareOffThreadTest : public FindingsTest {
 protected:
  CompareOffThreadTest() : faulty_(disk_) {
    tree_.Write("src/a.vkp", "1000: 00 01\r\n");
    // The dump is read as far as this line's byte: 3 MB.
    tree_.Write("src/b.vkp", "2FFFFF: 00 02");
    tree_.Write(kDumpPath, std::string(size_t{3} << 20, '\0'));
    faulty_.Before(Op::kRead, kDumpPath, [this] {
      // So that the first piece's progress is due.
      std::this_thread::sleep_for(std::chrono::milliseconds(110));
      faulty_.Before(Op::kRead, kDumpPath, [this] { gate_.Wait(); });
    });
  }
  ~CompareOffThreadTest() override { gate_.Open(); }

  // Builds src/ and opens the findings window with "Проверить", doing `action` in it once
  // "Сверить" was clicked there and the comparison is held.
  void WhenHeld(std::function<void(TForm2&)> action) {
    TForm1& form = Open(faulty_);
    form.Edit1.SetText(tree_.Path("src"));
    Click(form.Button6);
    boxes_.clear();
    WhenFindingsOpen(form, [this, action](TForm2& findings) {
      findings.Edit1.SetText(tree_.Path(kDumpPath));
      probe::Click(findings.Button2);
      if (!probe::RunLoopUntil([this] { return gate_.Reached(); })) {
        ADD_FAILURE() << "the dump was never read";
        probe::Click(findings.Button3);
        return;
      }
      action(findings);
    });
    Click(form.Button8);
  }

  FaultyDisk faulty_;
  Gate gate_;
};

TEST_F(CompareOffThreadTest, ShowsHowFarTheDumpIsReadAndEscStopsIt) {
  Lines before, after;
  bool visible = false;
  WhenHeld([&](TForm2& findings) {
    before = Shown(findings);
    // Drawn from the window's thread while the comparison's is held: the window answers.
    EXPECT_TRUE(probe::RunLoopUntil([&] { return Text(findings.Label3) == "Прочитано 1 из 3 МБ"; }))
        << Text(findings.Label3);
    EXPECT_TRUE(findings.Busy());
    EXPECT_TRUE(probe::WaitCursorShown());
    for (const forms::TControl* command : std::vector<const forms::TControl*>{
             &findings.Edit1, &findings.Button1, &findings.Edit2, &findings.Button2}) {
      EXPECT_FALSE(probe::IsEnabled(*command)) << Text(*command);
    }
    EXPECT_TRUE(probe::IsEnabled(findings.Button3));
    EXPECT_TRUE(probe::IsEnabled(findings.ListView2));
    EXPECT_TRUE(probe::IsEnabled(findings.Memo1));

    probe::PressEscape(findings);
    gate_.Open();
    AwaitIdle();
    visible = probe::IsVisible(findings);
    after = Shown(findings);
    EXPECT_EQ(Text(findings.Label3), "");
    EXPECT_TRUE(probe::IsEnabled(findings.Button2));
    EXPECT_FALSE(probe::WaitCursorShown());
    probe::Click(findings.Button3);
  });

  EXPECT_TRUE(visible);
  EXPECT_EQ(after, before);
  EXPECT_EQ(after, Lines{Summary(2, 2, 0, 0, 0, 0)});
  EXPECT_TRUE(Boxes().empty());
}

// "Закрыть" and the close button stop the comparison, and the window closes once it has.
class CompareCloseTest : public CompareOffThreadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CompareCloseTest, StopsTheComparisonThenClosesTheWindow) {
  const bool close_button = GetParam();
  bool kept_open = false;
  TForm2* shown = nullptr;
  WhenHeld([&](TForm2& findings) {
    shown = &findings;
    if (close_button) {
      probe::CloseButton(findings);
    } else {
      probe::Click(findings.Button3);
    }
    kept_open = probe::IsVisible(findings);
    gate_.Open();
  });

  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(kept_open);
  EXPECT_FALSE(probe::IsVisible(*shown));
  EXPECT_FALSE(shown->Busy());
  EXPECT_TRUE(probe::TakesInput(*form_));
  EXPECT_TRUE(Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Window, CompareCloseTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "CloseButton" : "CloseCommand";
                         });

// An Esc that waits in the window's queue while its thread lists the comparison's result is
// taken as given while the comparison ran: the window stays open with the result.
TEST_F(FindingsTest, AnEscBehindTheComparisonsEndLeavesItsResultShown) {
  tree_.Write("src/a.vkp", "1000: 00 01\r\n");
  tree_.Write("src/b.vkp", "1003: 00 02");
  tree_.Write(kDumpPath, std::string("\x00\x00\x00\x07", 4));
  TForm1& form = Open();
  form.Edit1.SetText(tree_.Path("src"));
  Click(form.Button6);
  boxes_.clear();
  Lines before, listed;
  bool escaped = false;
  bool visible = false;
  WhenFindingsOpen(form, [&](TForm2& findings) {
    before = Shown(findings);
    // Queued again until the result is listed, so that it waits behind the comparison's end as
    // an Esc does that comes while the window's thread lists it.
    std::function<void()> escape_once_listed = [&] {
      if (LinesOf(findings.Memo1) == Lines{before.back()}) {
        findings.Queue(escape_once_listed);
        return;
      }
      probe::PressEscape(findings);
      escaped = true;
    };
    findings.Edit1.SetText(tree_.Path(kDumpPath));
    findings.Edit2.SetText("1000");
    findings.Queue(escape_once_listed);
    Click(findings.Button2);
    EXPECT_TRUE(probe::RunLoopUntil([&] { return escaped; }));
    visible = probe::IsVisible(findings);
    listed = Shown(findings);
    if (visible) probe::Click(findings.Button3);
  });

  Click(form.Button8);

  EXPECT_TRUE(visible);
  EXPECT_EQ(listed.size(), 2u);
  EXPECT_NE(listed, before);
  EXPECT_TRUE(Boxes().empty());
}

// The dump and the base stay in their boxes from one opening of the window to the next, however
// it was closed.
TEST_F(FindingsTest, KeepsTheDumpAndBaseWhileTheProgramRuns) {
  tree_.Write("src/a.vkp", "0001: 01");
  TForm1& form = Open();
  form.Edit1.SetText(tree_.Path("src"));
  Seen first;
  ReadFindingsWhenOpen(
      form, first,
      [](TForm2& findings) {
        findings.Edit1.SetText("phone.bin");
        findings.Edit2.SetText("A0000000");
      },
      true);
  Click(form.Button8);
  // Its close button gives the main window its input back, as "Закрыть" does.
  EXPECT_FALSE(probe::IsVisible(*form.Findings()));
  EXPECT_TRUE(probe::TakesInput(form));
  std::string dump, base;
  Seen seen;
  ReadFindingsWhenOpen(form, seen, [&](TForm2& findings) {
    dump = findings.Edit1.Text();
    base = findings.Edit2.Text();
  });

  Click(form.Button8);

  EXPECT_TRUE(seen.opened);
  EXPECT_EQ(dump, "phone.bin");
  EXPECT_EQ(base, "A0000000");
}

// The pairs with findings between them, worst first under the row of them all; a pair chosen
// narrows the table to its findings, a column clicked sorts it (again: the other way), and the
// rows chosen copy as the report's lines.
TEST_F(FindingsTest, TheTableShowsThePairChosenSortedAndCopiesItsRows) {
  tree_.Write("src/a.vkp", "0001: 01\r\n0002: 02\r\n");
  tree_.Write("src/b.vkp", "0001: 03\r\n0002: 04\r\n");
  tree_.Write("src/c.vkp", "0010: 05\r\n");
  tree_.Write("src/d.vkp", "0010: 00 06\r\n");
  TForm1& form = Open();
  form.Edit1.SetText(tree_.Path("src"));
  const std::string ab1 = "пересечение: a.vkp:1 и b.vkp:1 пишут 0x00000001–0x00000001";
  const std::string ab2 = "пересечение: a.vkp:2 и b.vkp:2 пишут 0x00000002–0x00000002";
  const std::string cd = "пересечение: c.vkp:1 и d.vkp:1 пишут 0x00000010–0x00000010";
  const std::string changed =
      "изменены старые байты: d.vkp:1 ожидает 00 по адресам 0x00000010–0x00000010, а c.vkp:1 "
      "записал 05";
  using Rows = std::vector<Lines>;
  Rows pairs, cd_rows;
  Lines everything, ab, by_other, by_other_back, one_row;
  Seen seen;
  ReadFindingsWhenOpen(form, seen, [&](TForm2& findings) {
    pairs = probe::RowsOf(findings.ListView1);
    everything = Shown(findings);
    findings.ListView1.Select(2);
    ab = Shown(findings);
    findings.ListView1.Select(1);
    cd_rows = probe::RowsOf(findings.ListView2);
    findings.ListView1.Select(0);
    probe::ClickColumn(findings.ListView2, 2);
    by_other = Shown(findings);
    probe::ClickColumn(findings.ListView2, 2);
    by_other_back = Shown(findings);
    findings.ListView2.Select(1);
    one_row = {probe::Copy(findings.ListView2, false)};
  });

  Click(form.Button6);

  EXPECT_TRUE(seen.opened);
  const std::string summary = Summary(4, 6, 3, 1, 0, 0);
  EXPECT_EQ(pairs, (Rows{{"Все находки", "", "4"},
                         {"c.vkp", "d.vkp", "изменённых старых байт: 1, пересечений: 1"},
                         {"a.vkp", "b.vkp", "пересечений: 2"}}));
  EXPECT_EQ(everything, (Lines{ab1, ab2, cd, changed, summary}));
  EXPECT_EQ(ab, (Lines{ab1, ab2, summary}));
  EXPECT_EQ(
      cd_rows,
      (Rows{{"пересечение", "c.vkp:1", "d.vkp:1", "0x00000010–0x00000010", ""},
            {"изменены старые байты", "d.vkp:1", "c.vkp:1", "0x00000010–0x00000010", "00 / 05"}}));
  EXPECT_EQ(by_other, (Lines{ab1, ab2, changed, cd, summary}));
  EXPECT_EQ(by_other_back, (Lines{cd, changed, ab2, ab1, summary}));
  EXPECT_EQ(one_row, Lines{changed});
}

}  // namespace
}  // namespace sheaf::test_support
