// The system's boxes and folder browser, driven from inside their own message loops.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialog.h"
#include "gui/forms/backend.h"
#include "gui/forms/win32/peer.h"
#include "gui/forms/win32/shell_api.h"
// After <windows.h>: the control identifiers of the system dialogs.
#include <dlgs.h>

#include "window_fixture.h"

namespace sheaf::test_support {
namespace {

std::string TextOf(HWND window) { return forms::WindowText(window); }

// The shown name of the folder selected in a folder browser's tree.
std::wstring SelectedName(HWND browser) {
  const std::vector<HWND> trees = ChildrenOfClass(browser, WC_TREEVIEWW);
  if (trees.empty()) return {};
  wchar_t name[MAX_PATH] = {};
  TVITEMW item{};
  item.mask = TVIF_TEXT;
  item.hItem = TreeView_GetSelection(trees[0]);
  item.pszText = name;
  item.cchTextMax = MAX_PATH;
  if (item.hItem == nullptr || !TreeView_GetItem(trees[0], &item)) return {};
  return name;
}

// "sub" of "C:\...\sub"; "C:\" itself, whose tree item shows a name of the system's.
std::wstring LastName(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'\\', path.size() - 2);
  return path.size() <= 3 ? std::wstring() : path.substr(slash + 1);
}

struct BoxCase {
  const char* name;
  std::function<void(std::string_view)> show;
  const char* title;
  bool icon;
};

class MessageBoxTest : public WindowTest, public ::testing::WithParamInterface<BoxCase> {};

// MessageBoxW owned by the window: its title, its icon, one "OK", and CR as line breaks.
TEST_P(MessageBoxTest, ShowsTheTextOnItsLinesAboveOneOk) {
  const BoxCase& c = GetParam();
  TForm1& form = Open();
  const forms::MessageBoxFunction recorder = forms::SetMessageBoxFunction(forms::ShowSystemBox);

  DriveDialog([&] { c.show("first\rsecond\r\nthird"); },
              [&](HWND box) {
                EXPECT_EQ(TextOf(box), c.title);
                EXPECT_EQ(GetWindow(box, GW_OWNER), forms::HandleOf(form));
                const std::vector<HWND> buttons = ChildrenOfClass(box, L"Button");
                // The system words the button in its own language ("ОК" in Russian).
                EXPECT_EQ(buttons.size(), 1u);
                if (!buttons.empty()) {
                  EXPECT_EQ(GetDlgCtrlID(buttons[0]), IDOK);
                }
                int icons = 0;
                bool text_found = false;
                for (HWND label : ChildrenOfClass(box, L"Static")) {
                  if ((GetWindowLongPtrW(label, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                    if (IsWindowVisible(label) && SendMessageW(label, STM_GETICON, 0, 0) != 0) {
                      ++icons;
                    }
                  } else if (TextOf(label) == "first\nsecond\nthird") {
                    text_found = true;
                  }
                }
                EXPECT_EQ(icons, c.icon ? 1 : 0);
                EXPECT_TRUE(text_found);
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                return true;
              });
  forms::SetMessageBoxFunction(recorder);
}

const BoxCase kBoxes[] = {
    {"Plain", [](std::string_view text) { forms::ShowMessage(text); }, "Sheafwright v2.0", false},
    {"Information",
     [](std::string_view text) { forms::MessageDlg(text, forms::TMsgDlgType::kInformation); },
     "Information", true},
    {"Error", [](std::string_view text) { forms::MessageDlg(text, forms::TMsgDlgType::kError); },
     "Error", true},
};

INSTANTIATE_TEST_SUITE_P(Forms, MessageBoxTest, ::testing::ValuesIn(kBoxes),
                         sheaf::test_support::CaseName());

struct PickCase {
  const char* name;
  std::optional<std::string> chosen;  // "@" is the temporary folder; none: cancel
  std::string shown;                  // in the path box afterwards; "" for the earlier text
};

class FolderPickerTest : public WindowTest, public ::testing::WithParamInterface<PickCase> {};

const PickCase kPicks[] = {
    {"ChoosesAFolder", "@pick\\sub", "@pick\\sub"},
    {"KeepsTheRootSeparator", "C:\\", "C:\\"},
    {"CancelKeepsThePathBox", std::nullopt, ""},
};

// SHBrowseForFolderW owned by the window, titled, with the critical-error boxes off while open.
TEST_P(FolderPickerTest, PutsTheChosenFolderIntoThePathBox) {
  const PickCase& c = GetParam();
  tree_.MakeDir("pick/sub");
  TForm1& form = Open();
  const std::string saved = tree_.Read("start/root.sf");
  form.Edit1.SetText(tree_.Path("pick"));
  const auto under = [&](std::string path) {
    if (!path.empty() && path[0] == '@') path.replace(0, 1, tree_.Folder(""));
    return path;
  };
  const UINT error_mode = GetErrorMode();
  int tries = 0;

  DriveDialog([&] { Click(form.Button4); },
              [&](HWND dialog) {
                EXPECT_EQ(GetWindow(dialog, GW_OWNER), forms::HandleOf(form));
                EXPECT_NE(GetErrorMode() & SEM_FAILCRITICALERRORS, 0u);
                bool titled = false;
                for (HWND label : ChildrenOfClass(dialog, L"Static")) {
                  titled = titled || TextOf(label) == "Выберите папку";
                }
                EXPECT_TRUE(titled);
                if (!c.chosen) {
                  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                  return true;
                }
                const std::wstring path = forms::Wide(under(*c.chosen));
                SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE,
                             reinterpret_cast<LPARAM>(path.c_str()));
                // Under Wine the tree fills in its own time and a selection made too early stops
                // short: it is made again until the tree shows the folder chosen.
                const std::wstring name = LastName(path);
                if (!name.empty() && SelectedName(dialog) != name && ++tries < 300) return false;
                PostMessageW(dialog, WM_COMMAND, IDOK, 0);
                return true;
              });

  EXPECT_EQ(form.Edit1.Text(), c.shown.empty() ? tree_.Path("pick") : under(c.shown));
  EXPECT_EQ(GetErrorMode(), error_mode);
  // Choosing saves nothing.
  EXPECT_EQ(tree_.Read("start/root.sf"), saved);
  EXPECT_TRUE(Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Window, FolderPickerTest, ::testing::ValuesIn(kPicks),
                         sheaf::test_support::CaseName());

// The findings window's own dialogs are its: owned by it, and closing one leaves the main window
// without input while the findings window is open (a box owned by the main window would give
// it back its input).
TEST_F(WindowTest, TheFindingsWindowOwnsItsBoxesAndItsFileDialog) {
  tree_.Write("src/a.vkp", "0001: 01");
  tree_.Write("phone.bin", "dump");
  TForm1& form = Open();
  form.Edit1.SetText(tree_.Path("src"));
  const forms::MessageBoxFunction recorder = forms::SetMessageBoxFunction(forms::ShowSystemBox);
  std::vector<std::string> chosen;
  bool main_took_input = true;
  WhenFindingsOpen(form, [&](TForm2& findings) {
    HWND owner = forms::HandleOf(findings);
    for (const bool open : {true, false}) {
      DriveDialog([&] { Click(findings.Button1); },
                  [&](HWND dialog) {
                    EXPECT_EQ(TextOf(dialog), "Выберите файл прошивки");
                    EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner);
                    if (open) {
                      // The file name box of the system's dialog (dlgs.h).
                      SetDlgItemTextW(dialog, cmb13, forms::Wide(tree_.Path("phone.bin")).c_str());
                    }
                    PostMessageW(dialog, WM_COMMAND, open ? IDOK : IDCANCEL, 0);
                    return true;
                  });
      chosen.push_back(findings.Edit1.Text());
    }
    findings.Edit1.SetText("");
    DriveDialog([&] { Click(findings.Button2); },
                [&](HWND box) {
                  EXPECT_EQ(GetWindow(box, GW_OWNER), owner);
                  PostMessageW(box, WM_COMMAND, IDOK, 0);
                  return true;
                });
    main_took_input = probe::TakesInput(form);
    Click(findings.Button3);
  });

  Click(form.Button8);

  forms::SetMessageBoxFunction(recorder);
  EXPECT_EQ(chosen, (std::vector<std::string>{tree_.Path("phone.bin"), tree_.Path("phone.bin")}));
  EXPECT_FALSE(main_took_input);
  EXPECT_TRUE(probe::TakesInput(form));
}

}  // namespace
}  // namespace sheaf::test_support
