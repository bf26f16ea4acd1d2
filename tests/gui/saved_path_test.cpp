#include <filesystem>
#include <optional>

#include "faulty_disk.h"
#include "window_fixture.h"

#ifdef _WIN32
#include "base/windows_api.h"
#endif

namespace sheaf::test_support {
namespace {

using sheaf::test_support::PrintTo;

const forms::BoxRequest kSaved = {forms::BoxIcon::kInformation, "Information",
                                  "Путь был успешно сохранен"};

forms::BoxRequest DefaultBox(const std::string& text) {
  return {forms::BoxIcon::kError, "Sheafwright v2.0", text};
}

// Opening the window with a given "root.sf", then saving a typed path and loading it back.
struct SavedPathCase {
  const char* name;
  std::optional<std::string> file;   // "root.sf" at start; none: missing
  std::optional<std::string> shown;  // in the path box after opening; none: the default path
  std::string typed;
  std::string saved;  // "root.sf" after "Сохр. путь"
};

class SavedPathTest : public WindowTest, public ::testing::WithParamInterface<SavedPathCase> {};

// On Windows "root.sf" is in the ANSI code page, 1251 here (scripts/wine-run starts Wine in a
// Russian locale); a path it cannot hold is UTF-8 after a byte-order mark. On Linux it is the
// path's bytes.
const SavedPathCase kSavedPaths[] = {
    {"Missing", std::nullopt, std::nullopt, "", "\r\n"},
    {"Empty", "", "", "  /spaced path  ", "  /spaced path  \r\n"},
    {"SpacesKept", "  /a b  \r\n", "  /a b  ", "/x", "/x\r\n"},
    {"EndOfText", "/cut\x1A/rest\r\n", "/cut", "/y", "/y\r\n"},
    {"LoneCarriageReturnDropped", "/a\rb\n/c", "/ab", "/z", "/z\r\n"},
#ifdef _WIN32
    {"SeveralLines", "/first\r\n/second\r\n", "/first", "/путь/ещё",
     "/\xef\xf3\xf2\xfc/\xe5\xf9\xb8\r\n"},
    {"CodePageFileLoads", "C:\\\xef\xe0\xf2\xf7\xe8\r\n", "C:\\патчи", "/x", "/x\r\n"},
    {"OutsideTheCodePage", "\xEF\xBB\xBF/日本\r\n", "/日本", "/Ελλάδα", "\xEF\xBB\xBF/Ελλάδα\r\n"},
#else
    {"SeveralLines", "/first\r\n/second\r\n", "/first", "/путь/ещё", "/путь/ещё\r\n"},
    {"OutsideTheCodePage", "/日本\r\n", "/日本", "/Ελλάδα", "/Ελλάδα\r\n"},
#endif
};

TEST_P(SavedPathTest, LoadsSavesAndLoadsAgain) {
  const SavedPathCase& c = GetParam();
#ifdef _WIN32
  if (GetACP() != 1251) GTEST_SKIP() << "the table's code-page bytes are Windows-1251";
#endif
  if (c.file) tree_.Write("start/root.sf", *c.file);

  TForm1& form = Open();
  const std::string shown = c.shown.value_or(DefaultPath());
  EXPECT_EQ(form.Edit1.Text(), shown);
  // An existing file stays as it is; a missing one is written with the default path.
  EXPECT_EQ(tree_.Read("start/root.sf"), c.file.value_or(DefaultPath() + "\r\n"));
  EXPECT_TRUE(std::filesystem::is_directory(tree_.Path("prog/Patches")));
  EXPECT_TRUE(Boxes().empty());

  form.Edit1.SetText(c.typed);
  Click(form.Button5);
  EXPECT_EQ(tree_.Read("start/root.sf"), c.saved);
  EXPECT_EQ(Boxes(), std::vector<forms::BoxRequest>{kSaved});
  EXPECT_EQ(tree_.Names("start"), std::vector<std::string>{"root.sf"});

  form.Edit1.SetText("/something else");
  Click(form.Button7);
  EXPECT_EQ(form.Edit1.Text(), c.typed);
}

INSTANTIATE_TEST_SUITE_P(Window, SavedPathTest, ::testing::ValuesIn(kSavedPaths),
                         sheaf::test_support::CaseName());

TEST_F(WindowTest, LoadRecreatesTheDeletedDefaultPatchFolder) {
  TForm1& form = Open();
  std::filesystem::remove_all(tree_.Path("prog/Patches"));
  Click(form.Button7);
  EXPECT_TRUE(std::filesystem::is_directory(tree_.Path("prog/Patches")));
  EXPECT_EQ(form.Edit1.Text(), DefaultPath());
}

TEST_F(WindowTest, SavedPathStaysInTheStartFolderAfterABuild) {
  tree_.Write("start/root.sf", "/saved\r\n");
  tree_.Write("prog/Patches/a.vkp", "0001: 01");
  TForm1& form = Open();

  const std::filesystem::path start = std::filesystem::current_path();
  Click(form.Button1);
  EXPECT_EQ(std::filesystem::current_path(), start);
  form.Edit1.SetText("");
  Click(form.Button7);
  EXPECT_EQ(form.Edit1.Text(), "/saved");

  form.Edit1.SetText("/new");
  Click(form.Button5);
  EXPECT_EQ(tree_.Read("start/root.sf"), "/new\r\n");
  EXPECT_EQ(tree_.Names("prog/Patches"), std::vector<std::string>{"a.vkp"});
  EXPECT_EQ(std::filesystem::current_path(), start);
}

#ifndef _WIN32
// The installed build: the program folder is the user's data folder, whose new Patches starts
// with the samples, and "root.sf" is kept in the settings folder, made where it is missing,
// never in the folder the menu started the window in.
TEST_F(WindowTest, InstalledKeepsTheSavedPathInTheSettingsFolder) {
  tree_.Write("samples/a.vkp", "0001: 00 01\r\n");
  tree_.Write("samples/notes.txt", "not a patch");
  const ProgramFolders installed{tree_.Folder("data"), tree_.Folder("config/sheafwright"),
                                 tree_.Folder("samples")};
  const std::string patches = tree_.Folder("data") + "Patches";

  TForm1& form = Open(disk_, installed);

  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(form.Edit1.Text(), patches);
  EXPECT_EQ(tree_.Read("config/sheafwright/root.sf"), patches + "\r\n");
  EXPECT_TRUE(tree_.Names("start").empty());
  EXPECT_EQ(tree_.Names("data/Patches"), std::vector<std::string>{"a.vkp"});

  form.Edit1.SetText("/elsewhere");
  Click(form.Button5);
  EXPECT_EQ(tree_.Read("config/sheafwright/root.sf"), "/elsewhere\r\n");
  Click(form.Button1);
  EXPECT_TRUE(tree_.Exists("data/VadaZidid (1).vkp"));
  EXPECT_TRUE(tree_.Names("start").empty());
}

// A settings folder that cannot be made, where its user may not write or below a file, is named
// in the box with its own failure, as the command line names it.
TEST_F(WindowTest, ASettingsFolderThatCannotBeMadeIsNamed) {
  tree_.Write("file", "");
  FaultyDisk not_allowed(disk_);
  not_allowed.FailWhen(Op::kMakeDirs, "config", IoError::kAccessDenied);
  const struct {
    Disk& disk;
    ProgramFolders folders;
    std::string box;
  } cases[] = {
      {disk_,
       {tree_.Folder("data"), tree_.Folder("file/sheafwright")},
       tree_.Folder("file/sheafwright") + ": Invalid filename."},
      {not_allowed,
       {tree_.Folder("data"), tree_.Folder("config/sheafwright")},
       tree_.Folder("config/sheafwright") + ": File access denied."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    boxes_.clear();
    TForm1& form = Open(c.disk, c.folders);
    EXPECT_EQ(Boxes(), std::vector<forms::BoxRequest>{DefaultBox(c.box)});
    boxes_.clear();
    Click(form.Button5);
    EXPECT_EQ(Boxes(), std::vector<forms::BoxRequest>{DefaultBox(c.box)});
  }
  EXPECT_FALSE(tree_.Exists("config"));
}
#endif

// A save that fails at any step keeps the saved path and shows only the failure.
class FailedSaveTest : public WindowTest, public ::testing::WithParamInterface<Op> {};

TEST_P(FailedSaveTest, KeepsTheEarlierFile) {
  tree_.Write("start/root.sf", "/earlier\r\n");
  FaultyDisk faulty(disk_);
  TForm1& form = Open(faulty);
  faulty.FailWhen(GetParam(), "root.sf", IoError::kDiskFull);
  form.Edit1.SetText("/later");

  Click(form.Button5);

  EXPECT_EQ(Boxes(), std::vector<forms::BoxRequest>{
                         DefaultBox(tree_.Path("start/root.sf") + ": Disk full.")});
  EXPECT_EQ(tree_.Read("start/root.sf"), "/earlier\r\n");
  EXPECT_EQ(tree_.Names("start"), std::vector<std::string>{"root.sf"});
  Click(form.Button7);
  EXPECT_EQ(form.Edit1.Text(), "/earlier");
}

INSTANTIATE_TEST_SUITE_P(Window, FailedSaveTest,
                         ::testing::Values(Op::kOpenCreate, Op::kWrite, Op::kClose, Op::kRename));

TEST_F(WindowTest, FailureWhileOpeningShowsTheErrorAndTheWindowStillOpens) {
  FaultyDisk faulty(disk_);
  faulty.FailWhen(Op::kOpenCreate, "root.sf", IoError::kAccessDenied);

  TForm1& form = Open(faulty);

  EXPECT_EQ(Boxes(), std::vector<forms::BoxRequest>{
                         DefaultBox(tree_.Path("start/root.sf") + ": File access denied.")});
  EXPECT_TRUE(probe::IsVisible(form));
  EXPECT_EQ(form.Edit1.Text(), DefaultPath());
  EXPECT_FALSE(tree_.Exists("start/root.sf"));
  EXPECT_TRUE(std::filesystem::is_directory(tree_.Path("prog/Patches")));
}

}  // namespace
}  // namespace sheaf::test_support
