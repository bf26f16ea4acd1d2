#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <map>
#include <optional>

#include "faulty_disk.h"
#include "forms/application.h"
#include "window_fixture.h"

namespace sheaf::testing {
namespace {

using Lines = std::vector<std::string>;
using sheaf::testing::PrintTo;

TEST_F(WindowTest, ControlsSitWhereTheFormDescriptionPutsThem) {
  TForm1& form = Open();
  struct Row {
    const forms::TControl& control;
    const char* kind;
    QRect place;  // a label's size is its text's
    std::optional<std::string> caption;
    int tab;
    forms::TNotifyEvent click;
  };
  const Row rows[] = {
      {form.Memo1, "QsciScintilla", {16, 16, 497, 153}, {}, 0, {}},
      {form.Memo2, "QsciScintilla", {16, 184, 497, 209}, {}, 1, {}},
      {form.Button1,
       "QPushButton",
       {266, 408, 249, 25},
       "Собрать из папки программы",
       2,
       {&form, &TForm1::Button1Click}},
      {form.Button2, "QPushButton", {360, 472, 75, 25}, "Инфо", 3, {&form, &TForm1::Button2Click}},
      {form.Button3, "QPushButton", {440, 472, 75, 25}, "Выход", 4, {&form, &TForm1::Button3Click}},
      {form.Edit1, "QLineEdit", {16, 440, 297, 21}, {}, 5, {}},
      {form.Button4, "QPushButton", {320, 440, 35, 25}, "...", 6, {&form, &TForm1::Button4Click}},
      {form.Button5,
       "QPushButton",
       {360, 440, 75, 25},
       "Сохр. путь",
       7,
       {&form, &TForm1::Button5Click}},
      {form.Button7,
       "QPushButton",
       {440, 440, 75, 25},
       "Загр. путь",
       8,
       {&form, &TForm1::DirCreate}},
      {form.Button6,
       "QPushButton",
       {16, 408, 249, 25},
       "Собрать из указанной директории",
       9,
       {&form, &TForm1::Button6Click}},
      {form.Label1, "QLabel", {16, 472, 0, 0}, "", -1, {}},
      {form.Label2, "QLabel", {103, 472, 0, 0}, "", -1, {}},
  };

  std::map<const QWidget*, int> tab_of;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind + std::string(" at ") + std::to_string(row.place.x()) + "," +
                 std::to_string(row.place.y()));
    QWidget* widget = forms::WidgetOf(row.control);
    EXPECT_EQ(widget->parentWidget(), forms::WidgetOf(form));
    EXPECT_STREQ(widget->metaObject()->className(), row.kind);
    EXPECT_EQ(widget->pos(), row.place.topLeft());
    EXPECT_EQ(widget->size(), row.place.isEmpty() ? widget->sizeHint() : row.place.size());
    if (row.caption) {
      EXPECT_EQ(Text(row.control), *row.caption);
    }
    if (auto* button = dynamic_cast<const forms::TButton*>(&row.control)) {
      EXPECT_TRUE(button->OnClick == row.click);
    }
    if (row.tab >= 0) tab_of[widget] = row.tab;
  }

  // Tab goes through the controls in their tab order, and round again.
  std::vector<int> order;
  QWidget* widget = forms::WidgetOf(form.Memo1);
  for (int steps = 0; steps < 100 && order.size() < 11; ++steps) {
    if (tab_of.count(widget) && (widget->focusPolicy() & Qt::TabFocus)) {
      order.push_back(tab_of[widget]);
    }
    widget = widget->nextInFocusChain();
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
  EXPECT_TRUE(form.OnCreate == forms::TNotifyEvent(&form, &TForm1::DirCreate));
}

TEST_F(WindowTest, WindowIsTheDescribedSizeFontAndColourAndCentred) {
  TForm1& form = Open();
  QWidget* window = forms::WidgetOf(form);

  EXPECT_EQ(window->windowTitle().toStdString(), "Sheafwright v2.0");
  // The outer size where the platform tells the frame before the window shows, else the client.
  if (window->windowHandle()->frameMargins().isNull()) {
    EXPECT_EQ(window->size(), QSize(538, 505));
  } else {
    EXPECT_EQ(window->frameGeometry().size(), QSize(546, 543));
  }
  const QPoint off =
      window->frameGeometry().center() - window->screen()->availableGeometry().center();
  EXPECT_LE(off.manhattanLength(), 2);
  EXPECT_EQ(window->font().families().value(0).toStdString(), "MS Sans Serif");
  EXPECT_EQ(window->font().pointSize(), 8);
  EXPECT_TRUE(QFontDatabase::families().contains(QFontInfo(window->font()).family()));
  EXPECT_EQ(window->backgroundRole(), QPalette::Button);
  EXPECT_TRUE(window->autoFillBackground());
  EXPECT_EQ(window->windowIcon().availableSizes(),
            (QList<QSize>{{16, 16}, {32, 32}, {64, 64}, {128, 128}}));
  EXPECT_EQ(QCoreApplication::applicationName().toStdString(), "Sheafwright v2.0");
}

// In "MS Sans Serif" or the face that stands in for it, no caption runs into its neighbour.
TEST_F(WindowTest, CaptionsFitTheirPlaces) {
  tree_.Write("prog/Patches/a.vkp", "0001: 01");
  TForm1& form = Open();
  Click(form.Button1);
  auto* found = qobject_cast<QLabel*>(forms::WidgetOf(form.Label1));
  ASSERT_EQ(found->text().toStdString(), "Найдено патчей:");
  // The count stands at x 103.
  EXPECT_LT(found->x() + found->fontMetrics().horizontalAdvance(found->text()), 103);
  for (const forms::TButton* button : {&form.Button1, &form.Button2, &form.Button3, &form.Button4,
                                       &form.Button5, &form.Button6, &form.Button7}) {
    auto* widget = qobject_cast<QPushButton*>(forms::WidgetOf(*button));
    SCOPED_TRACE(widget->text().toStdString());
    const int frame = widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
    EXPECT_LE(widget->fontMetrics().horizontalAdvance(widget->text()) + 2 * frame, widget->width());
  }
}

TEST_F(WindowTest, ResizingMovesNoControl) {
  TForm1& form = Open();
  QWidget* window = forms::WidgetOf(form);
  std::vector<QRect> before;
  for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    before.push_back(child->geometry());
  }
  for (QSize size : {QSize(900, 700), QSize(200, 150)}) {
    window->resize(size);
    QApplication::processEvents();
    std::vector<QRect> after;
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      after.push_back(child->geometry());
    }
    EXPECT_EQ(after, before);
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
const forms::BoxRequest kMerged = {forms::BoxIcon::kInformation, "Information",
                                   "Патчи были успешно собраны"};

const BuildCase kBuilds[] = {
    {"ProgramFolder",
     {{"prog/Patches/a.vkp", "0001: 01 02\r\n"}, {"prog/Patches/sub/b.vkp", "0002: 03"}},
     nullptr,
     false,
     {"a.vkp", "b.vkp"},
     {"0001: 01 02", "", "+0", "0002: 03", "+0"},
     "2",
     kMerged,
     "0001: 01 02\r\n\r\n+0\r\n0002: 03\r\n+0\r\n"},
    {"PathBoxInLocalEncoding",
     {{"исходники/\xcf\xe0\xf2\xf7.vkp", "; \xef\xe0\xf2\xf7\r\n"}},
     "исходники",
     false,
     {"Патч.vkp"},
     {"; патч", "", "+0"},
     "1",
     kMerged,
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
  if (c.fail_reading) faulty.FailWhen(Op::kOpenRead, "/Temp/", IoError::kAccessDenied);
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

  EXPECT_EQ(Shown(form.Memo1), c.names);
  EXPECT_EQ(Shown(form.Memo2), c.lines);
  EXPECT_EQ(Text(form.Label1), c.count.empty() ? "" : kFound);
  EXPECT_EQ(Text(form.Label2), c.count);
  forms::BoxRequest box = c.box;
  if (const size_t at = box.text.find('@'); at != std::string::npos) {
    box.text.replace(at, 1, tree_.Folder(""));
  }
  ASSERT_EQ(Boxes(), std::vector<forms::BoxRequest>{box});
  // The lists were shown before the box came up.
  EXPECT_EQ(boxes_[0].names_shown, static_cast<int>(c.names.size()));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  const std::string merged = "prog/VadaZidid (" + c.count + ").vkp";
  EXPECT_EQ(tree_.Exists(merged), !c.merged.empty());
  if (!c.merged.empty()) {
    EXPECT_TRUE(tree_.Read(merged).ends_with(c.merged));
  }
}

INSTANTIATE_TEST_SUITE_P(Window, BuildTest, ::testing::ValuesIn(kBuilds), PrintName);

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
  QWidget* window = forms::WidgetOf(form);
  QTimer::singleShot(0, [&] {
    if (GetParam()) {
      Click(form.Button3);
    } else {
      window->close();
    }
  });
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  watchdog.start(10000);

  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Window, ExitTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ExitButton" : "CloseButton";
                         });

TEST_F(WindowTest, FailureInAHandlerShowsTheDefaultBoxAndTheWindowGoesOn) {
  tree_.Write("src/a.vkp", "0001: 01");
  FaultyDisk faulty(disk_);
  TForm1& form = Open(faulty);
  boxes_.clear();
  form.Edit1.SetText(tree_.Path("src"));
  faulty.FailWhen(Op::kChangeDir, "", IoError::kAccessDenied);

  Click(form.Button6);

  EXPECT_EQ(Boxes(), (std::vector<forms::BoxRequest>{
                         {forms::BoxIcon::kError, "Sheafwright v2.0", "File access denied."}}));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(forms::WidgetOf(form)->isVisible());
  Click(form.Button2);
  EXPECT_EQ(boxes_.size(), 2u);
}

// Without a program folder nothing could be staged or written: the window does not open.
TEST_F(WindowTest, DoesNotStartWithoutAProgramFolder) {
  PosixDisk nowhere("");
  Form1 = nullptr;

  EXPECT_EQ(StartMainWindow(*forms::Application, nowhere), EXIT_FAILURE);

  EXPECT_EQ(Boxes(), (std::vector<forms::BoxRequest>{
                         {forms::BoxIcon::kError, "Error", "Не удалось найти папку программы"}}));
  EXPECT_EQ(Form1, nullptr);
}

}  // namespace
}  // namespace sheaf::testing
