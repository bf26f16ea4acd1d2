#include <cstdlib>
#include <map>
#include <optional>

#include "faulty_disk.h"
#include "gui/forms/application.h"
#include "version.h"
#include "window_fixture.h"

namespace sheaf::test_support {
namespace {

using Lines = std::vector<std::string>;
using probe::Kind;
using sheaf::test_support::PrintTo;

TEST_F(WindowTest, ControlsSitWhereTheFormDescriptionPutsThem) {
  TForm1& form = Open();
  struct Row {
    const forms::TControl& control;
    Kind kind;
    probe::Place place;  // a label's size is its text's
    std::optional<std::string> caption;
    int tab;
    forms::TNotifyEvent click;
  };
  const Row rows[] = {
      {form.Memo1, Kind::kMemo, {16, 16, 497, 153}, {}, 0, {}},
      {form.Memo2, Kind::kMemo, {16, 184, 497, 209}, {}, 1, {}},
      {form.Button1,
       Kind::kButton,
       {266, 408, 249, 25},
       "Собрать из папки программы",
       2,
       {&form, &TForm1::Button1Click}},
      {form.Button2, Kind::kButton, {360, 472, 75, 25}, "Инфо", 3, {&form, &TForm1::Button2Click}},
      {form.Button3, Kind::kButton, {440, 472, 75, 25}, "Выход", 4, {&form, &TForm1::Button3Click}},
      {form.Edit1, Kind::kEdit, {16, 440, 297, 21}, {}, 5, {}},
      {form.Button4, Kind::kButton, {320, 440, 35, 25}, "...", 6, {&form, &TForm1::Button4Click}},
      {form.Button5,
       Kind::kButton,
       {360, 440, 75, 25},
       "Сохр. путь",
       7,
       {&form, &TForm1::Button5Click}},
      {form.Button7,
       Kind::kButton,
       {440, 440, 75, 25},
       "Загр. путь",
       8,
       {&form, &TForm1::DirCreate}},
      {form.Button6,
       Kind::kButton,
       {16, 408, 249, 25},
       "Собрать из указанной директории",
       9,
       {&form, &TForm1::Button6Click}},
      {form.Button8,
       Kind::kButton,
       {280, 472, 75, 25},
       "Проверить",
       10,
       {&form, &TForm1::Button8Click}},
      {form.Label1, Kind::kLabel, {16, 472, 0, 0}, "", -1, {}},
      {form.Label2, Kind::kLabel, {103, 472, 0, 0}, "", -1, {}},
  };

  std::map<const forms::TControl*, int> tab_of;
  std::vector<const forms::TControl*> controls;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.place.left) + "," + std::to_string(row.place.top));
    EXPECT_TRUE(probe::IsChildOf(row.control, form));
    EXPECT_EQ(probe::KindOf(row.control), row.kind);
    EXPECT_EQ(probe::PlaceOf(row.control),
              row.place.width == 0 ? probe::TextPlace(row.control) : row.place);
    EXPECT_EQ(probe::PlaceOf(row.control).left, row.place.left);
    EXPECT_EQ(probe::PlaceOf(row.control).top, row.place.top);
    if (row.caption) {
      EXPECT_EQ(Text(row.control), *row.caption);
    }
    if (auto* button = dynamic_cast<const forms::TButton*>(&row.control)) {
      EXPECT_TRUE(button->OnClick == row.click);
    }
    if (row.tab >= 0) tab_of[&row.control] = row.tab;
    controls.push_back(&row.control);
  }

  // Tab goes through the controls in their tab order, and round again.
  std::vector<int> order;
  for (const forms::TControl* control : probe::TabWalk(form, controls, form.Memo1, 12)) {
    order.push_back(tab_of.count(control) ? tab_of[control] : -1);
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}));
  EXPECT_TRUE(form.OnCreate == forms::TNotifyEvent(&form, &TForm1::DirCreate));
}

// In "MS Sans Serif" or the face that stands in for it, no caption runs into its neighbour.
TEST_F(WindowTest, CaptionsFitTheirPlaces) {
  tree_.Write("prog/Patches/a.vkp", "0001: 01");
  TForm1& form = Open();
  Click(form.Button1);
  ASSERT_EQ(Text(form.Label1), "Найдено патчей:");
  // The count stands at x 103.
  EXPECT_LT(probe::PlaceOf(form.Label1).left + probe::TextWidth(form.Label1), 103);
  for (const forms::TButton* button : {&form.Button1, &form.Button2, &form.Button3, &form.Button4,
                                       &form.Button5, &form.Button6, &form.Button7}) {
    SCOPED_TRACE(Text(*button));
    EXPECT_LE(probe::TextWidth(*button) + 2 * probe::ButtonFrame(*button),
              probe::PlaceOf(*button).width);
  }
}

TEST_F(WindowTest, ResizingMovesNoControl) {
  TForm1& form = Open();
  const std::vector<const forms::TControl*> controls = {
      &form.Memo1,   &form.Memo2,   &form.Button1, &form.Button2, &form.Button3, &form.Edit1,
      &form.Button4, &form.Button5, &form.Label1,  &form.Button7, &form.Label2,  &form.Button6};
  const auto places = [&] {
    std::vector<probe::Place> places;
    for (const forms::TControl* control : controls) places.push_back(probe::PlaceOf(*control));
    return places;
  };
  const std::vector<probe::Place> before = places();
  for (const auto& [width, height] : {std::pair{900, 700}, std::pair{200, 150}}) {
    probe::Resize(form, width, height);
    EXPECT_EQ(places(), before);
  }
}

// One build through the window, end to end.
struct BuildCase {
  const char* name;
  std::map<std::string, std::string> files;  // below the temporary folder
  const char* path_box;                      // below it; nullptr: the program folder's build
  bool fail_reading;
  Lines names;  // as shown
  Lines lines;  // as shown
  std::string count;
  forms::BoxRequest box;
  std::string merged;  // the merged file's body, "" when none is written
};

std::string PrintName(const ::testing::TestParamInfo<BuildCase>& info) { return info.param.name; }

class BuildTest : public WindowTest, public ::testing::WithParamInterface<BuildCase> {};

const std::string kFound = "Найдено патчей:";

// A patch named in Windows-1251: so on Linux, where a name is bytes; on Windows the system keeps
// names in UTF-16, and the same name arrives as UTF-8.
#ifdef _WIN32
const std::string kCp1251Patch = "исходники/Патч.vkp";
#else
const std::string kCp1251Patch = "исходники/\xcf\xe0\xf2\xf7.vkp";
#endif

const BuildCase kBuilds[] = {
    {"ProgramFolder",
     {{"prog/Patches/a.vkp", "0001: 01 02\r\n"}, {"prog/Patches/sub/b.vkp", "0002: 03"}},
     nullptr,
     false,
     {"a.vkp", "b.vkp"},
     {"0001: 01 02", "", "+0", "0002: 03", "+0"},
     "2",
     kMergedBox,
     "0001: 01 02\r\n\r\n+0\r\n0002: 03\r\n+0\r\n"},
    {"PathBoxInLocalEncoding",
     {{kCp1251Patch, "; \xef\xe0\xf2\xf7\r\n"}},
     "исходники",
     false,
     {"Патч.vkp"},
     {"; патч", "", "+0"},
     "1",
     kMergedBox,
     "; \xef\xe0\xf2\xf7\r\n\r\n+0\r\n"},
    {"NothingInThePathBoxFolder",
     {{"src/readme.txt", "no patch"}},
     "src",
     false,
     {},
     {},
     "",
     {forms::BoxIcon::kNone, "Sheafwright v2.0", "В выбранной директории нет vkp патчей"},
     ""},
    {"NothingInPatches",
     {},
     nullptr,
     false,
     {},
     {},
     "",
     {forms::BoxIcon::kNone, "Sheafwright v2.0", "В папке Patches нет vkp патчей"},
     ""},
    // Only a patch too large to be staged from memory has its copy read back.
    {"StagedCopyUnreadable",
     {{"src/a.vkp", std::string((size_t(1) << 20) + 1, ';')}},
     "src",
     true,
     {"a.vkp"},
     {},
     "1",
     {forms::BoxIcon::kError, "Error", "Ошибка доступа к файлу @prog//Temp/a.vkp"},
     ""},
};

TEST_P(BuildTest, FillsTheWindowAndWritesTheMergedFile) {
  const BuildCase& c = GetParam();
  for (const auto& [path, bytes] : c.files) tree_.Write(path, bytes);
  FaultyDisk faulty(disk_);
  // The first read-open of the copy is the marking's; the second, the reading's.
  if (c.fail_reading) faulty.FailWhen(Op::kOpenRead, Spelled("/Temp/"), IoError::kAccessDenied);
  TForm1& form = Open(faulty);
  boxes_.clear();
  if (c.path_box) form.Edit1.SetText(tree_.Path(c.path_box));
  // What an earlier build left, which this one replaces.
  for (forms::TMemo* memo : {&form.Memo1, &form.Memo2}) {
    LineList stale;
    stale.Add("stale");
    memo->SetLines(std::move(stale));
  }
  form.Label1.SetCaption("stale");
  form.Label2.SetCaption("9");

  Click(c.path_box ? form.Button6 : form.Button1);

  EXPECT_EQ(LinesOf(form.Memo1), c.names);
  EXPECT_EQ(LinesOf(form.Memo2), c.lines);
  EXPECT_EQ(Text(form.Label1), c.count.empty() ? "" : kFound);
  EXPECT_EQ(Text(form.Label2), c.count);
  forms::BoxRequest box = c.box;
  if (const size_t at = box.text.find('@'); at != std::string::npos) {
    box.text = box.text.substr(0, at) + tree_.Folder("") + Spelled(box.text.substr(at + 1));
  }
  ASSERT_EQ(Boxes(), std::vector<forms::BoxRequest>{box});
  // The lists were shown before the box came up.
  EXPECT_EQ(boxes_[0].names_shown, static_cast<int>(c.names.size()));
  EXPECT_FALSE(probe::WaitCursorShown());

  const std::string merged = "prog/VadaZidid (" + c.count + ").vkp";
  EXPECT_EQ(tree_.Exists(merged), !c.merged.empty());
  if (!c.merged.empty()) {
    EXPECT_TRUE(tree_.Read(merged).ends_with(c.merged));
  }
}

INSTANTIATE_TEST_SUITE_P(Window, BuildTest, ::testing::ValuesIn(kBuilds), PrintName);

// One patch is one line of the list, whatever its name holds: the name is shown as the command
// line prints it, and the build takes it as it is.
TEST_F(WindowTest, ListsEachMergedPatchOnALineOfItsOwn) {
  struct Name {
    std::string bytes;
    std::string shown;
  };
  std::vector<Name> names = {
      {"b\xC2\x85"
       "c.vkp",
       "b\\u0085c.vkp"},  // next line, a C1 control
      {"d\xE2\x80\xA8"
       "e.vkp",
       "d\\u2028e.vkp"},  // line separator
  };
#ifndef _WIN32
  // Windows names hold no line feed.
  names.insert(names.begin(), {"a\nb.vkp", "a\\nb.vkp"});
#endif
  Lines shown;
  for (const Name& name : names) {
    tree_.Write("src/" + name.bytes, "p");
    shown.push_back(name.shown);
  }
  TForm1& form = Open();
  boxes_.clear();
  form.Edit1.SetText(tree_.Path("src"));

  Click(form.Button6);

  EXPECT_EQ(LinesOf(form.Memo1), shown);
  EXPECT_EQ(Text(form.Label2), std::to_string(names.size()));
  EXPECT_EQ(Boxes(), std::vector<forms::BoxRequest>{kMergedBox});
  EXPECT_TRUE(tree_.Exists("prog/VadaZidid (" + std::to_string(names.size()) + ").vkp"));
}

TEST_F(WindowTest, InfoShowsItsTextInAPlainBox) {
  TForm1& form = Open();
  boxes_.clear();
  const Lines lines = {
      "Sheafwright v2.0",
      "Автор и разработчик: Sheafwright",
      "Генератор идей и главный тестер: Sheafwright",
      "",
      "Программа для собирания нескольких *.vkp патчей в один большой, для удобства "
      "патчевания.",
      "",
      "Работа с программой: Вы можете выбрать папку с патчами, нажав кнопку \"\xE2\x80\xA6\". "
      "Чтобы собрать патчи в один, нажмите кнопку \" Собрать из указанной директории \".  "
      "Программа автоматически просканирует все подпапки.  При этом в папке с программой "
      "создастся файл VadaZidid (\xD0\xA5).vkp, где \xD0\xA5 - количество патчей, содержащихся в "
      "большом патче. Так же вы можете поместить патчи, которые нужно собрать, в папку "
      "\"Patches\", которая находится в папке с программой. Чтобы их собрать нажмите кнопку "
      "\"Собрать из папки программы\".",
      "",
      "Отзывы о программе и предложения по её дальнейшему развитию шлите на " +
          std::string(SHEAF_AUTHOR_ADDRESS) + " или " + SHEAF_FEEDBACK_ADDRESS,
  };
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\r") + line;

  Click(form.Button2);

  EXPECT_EQ(Boxes(),
            (std::vector<forms::BoxRequest>{{forms::BoxIcon::kNone, "Sheafwright v2.0", text}}));
}

// "Выход" and the window's close button both end the message loop.
class ExitTest : public WindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ExitTest, EndsTheProgram) {
  TForm1& form = Open();
  const int status = probe::RunLoopDoing([&] {
    if (GetParam()) {
      Click(form.Button3);
    } else {
      probe::CloseButton(form);
    }
  });

  EXPECT_EQ(status, 0);
  EXPECT_FALSE(probe::IsVisible(form));
  EXPECT_TRUE(Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Window, ExitTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ExitButton" : "CloseButton";
                         });

// A relative path is taken from the folder the program started in, however many builds ran:
// with "fw" typed, "fw/fw" of that folder is never taken for it.
TEST_F(WindowTest, ARelativePathNamesTheSameFolderOnEveryBuild) {
  tree_.Write("start/fw/a.vkp", "0001: 01");
  tree_.Write("start/fw/fw/b.vkp", "0002: 02");
  TForm1& form = Open();
  form.Edit1.SetText("fw");
  for (int build = 1; build <= 3; ++build) {
    SCOPED_TRACE(build);
    boxes_.clear();
    Click(form.Button6);
    EXPECT_EQ(Boxes(), std::vector<forms::BoxRequest>{kMergedBox});
    EXPECT_EQ(LinesOf(form.Memo1), (std::vector<std::string>{"a.vkp", "b.vkp"}));
    EXPECT_EQ(Text(form.Label2), "2");
  }
  EXPECT_FALSE(tree_.Exists("prog/VadaZidid (1).vkp"));
}

TEST_F(WindowTest, FailureInAHandlerShowsTheDefaultBoxAndTheWindowGoesOn) {
  tree_.Write("src/a.vkp", "0001: 01");
  FaultyDisk faulty(disk_);
  TForm1& form = Open(faulty);
  boxes_.clear();
  form.Edit1.SetText(tree_.Path("src"));
  faulty.FailWhen(Op::kOpenTree, "", IoError::kAccessDenied);

  Click(form.Button6);

  EXPECT_EQ(Boxes(), (std::vector<forms::BoxRequest>{
                         {forms::BoxIcon::kError, "Sheafwright v2.0", "File access denied."}}));
  EXPECT_FALSE(probe::WaitCursorShown());
  EXPECT_TRUE(probe::IsVisible(form));
  Click(form.Button2);
  EXPECT_EQ(boxes_.size(), 2u);
}

// The build's box comes up while the wait cursor still shows; after it, the cursor is back.
TEST_F(WindowTest, TheWaitCursorShowsWhileABuildRuns) {
  tree_.Write("prog/Patches/a.vkp", "0001: 01");
  TForm1& form = Open();
  std::vector<bool> waiting;
  const forms::MessageBoxFunction recorder = forms::SetMessageBoxFunction(
      [&](const forms::BoxRequest&) { waiting.push_back(probe::WaitCursorShown()); });
  EXPECT_FALSE(probe::WaitCursorShown());

  Click(form.Button1);
  Click(form.Button2);

  forms::SetMessageBoxFunction(recorder);
  EXPECT_EQ(waiting, (std::vector<bool>{true, false}));
  EXPECT_FALSE(probe::WaitCursorShown());
}

// Without a program folder nothing could be staged or written: the window does not open.
TEST_F(WindowTest, DoesNotStartWithoutAProgramFolder) {
  Form1 = nullptr;

  EXPECT_EQ(StartMainWindow(*forms::Application, disk_, ProgramFolders{}), EXIT_FAILURE);

  EXPECT_EQ(Boxes(), (std::vector<forms::BoxRequest>{
                         {forms::BoxIcon::kError, "Error", "Не удалось найти папку программы"}}));
  EXPECT_EQ(Form1, nullptr);
}

}  // namespace
}  // namespace sheaf::test_support
