/*
 * Tests for the two pickers, run through the windows as a user would: the path box's folder button
 * and the findings window's firmware button. A zero-delay timer is queued before each click. The
 * dialog's modal loop runs it while Qt's own QFileDialog is open, so the lambda can check the
 * dialog, type a name into it, and press Open or Cancel. Each case then checks what reached the
 * box. The folder cases also check that the saved root.sf is unchanged and that Boxes() is empty.
 * Case paths that start with "@" are resolved under the temporary tree by Under.
 */
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <optional>
#include <string>
#include <vector>

#include "gui/forms/qt/peer.h"
#include "qt/dialog.h"
#include "window_fixture.h"

namespace sheaf::test_support {
namespace {

using sheaf::test_support::PrintTo;

// One picker case: typed goes into the dialog's name box, and chosen is what the path box must
// hold once the dialog has closed.
struct PickCase {
  const char* name;
  std::optional<std::string>
      typed;           // into Qt's own dialog, below the temporary folder; none: cancel
  std::string chosen;  // in the path box afterwards; "" for the earlier text
};

class FolderPickerTest : public WindowTest, public ::testing::WithParamInterface<PickCase> {};

// The trailing-separator case expects the same result as the first case. The root case shows that
// a lone "/" is not trimmed to nothing.
const PickCase kPicks[] = {
    {"ChoosesAFolder", "@pick/sub", "@pick/sub"},
    {"DropsATrailingSeparator", "@pick/sub/", "@pick/sub"},
    {"KeepsTheRootSeparator", "/", "/"},
    {"CancelKeepsThePathBox", std::nullopt, ""},
};

// Only a leading "@" is replaced, by the tree's Folder("") text, so "@pick/sub" becomes that
// folder text followed by "pick/sub". Paths such as "/" pass through unchanged.
std::string Under(const TempTree& tree, std::string path) {
  if (!path.empty() && path[0] == '@') path.replace(0, 1, tree.Folder(""));
  return path;
}

TEST_P(FolderPickerTest, PutsTheChosenFolderIntoThePathBox) {
  const PickCase& c = GetParam();
  // Creates pick/sub, so the folder the cases type exists.
  tree_.MakeDir("pick/sub");
  TForm1& form = Open();
  // Snapshot taken before the click, compared at the end to show that picking a folder wrote
  // nothing.
  const std::string saved = tree_.Read("start/root.sf");
  // Start text of the path box, which the cancel case expects to find again.
  form.Edit1.SetText(tree_.Path("pick"));

  // Stays false if the timer callback never ran or found no dialog, and the check after the click
  // then fails.
  bool driven = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = OpenDialog<QFileDialog>();
    if (dialog == nullptr) return;
    driven = true;
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Выберите папку");
    EXPECT_EQ(dialog->parentWidget(), forms::WidgetOf(form));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    // These object names exist only in Qt's widget-based file dialog, which probe::Prepare selects
    // by turning native dialogs off.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    if (name == nullptr || buttons == nullptr) {
      ADD_FAILURE() << "not Qt's own dialog";
      // Rejecting closes the dialog so the click below returns and the test does not hang.
      dialog->reject();
      return;
    }
    // Nothing is chosen at the start, whatever the path box holds.
    EXPECT_TRUE(name->text().isEmpty());
    if (c.typed) {
      name->setText(QString::fromStdString(Under(tree_, *c.typed)));
      buttons->button(QDialogButtonBox::Open)->click();
    } else {
      buttons->button(QDialogButtonBox::Cancel)->click();
    }
    // A dialog that refused the typed name stays open. Rejecting it lets Click return.
    if (dialog->isVisible()) {
      ADD_FAILURE() << "the dialog did not close";
      dialog->reject();
    }
  });
  Click(form.Button4);

  EXPECT_TRUE(driven);
  // An empty chosen means the box still holds tree_.Path("pick"), the text set before the click.
  EXPECT_EQ(form.Edit1.Text(), c.chosen.empty() ? tree_.Path("pick") : Under(tree_, c.chosen));
  // Choosing saves nothing.
  EXPECT_EQ(tree_.Read("start/root.sf"), saved);
  EXPECT_TRUE(Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Window, FolderPickerTest, ::testing::ValuesIn(kPicks),
                         sheaf::test_support::CaseName());

// The firmware row's "...": the system's dialog for any existing file, over the findings window.
TEST_F(WindowTest, FirmwarePickerPutsTheChosenFileIntoItsBox) {
  // src holds a .vkp file, and src is the folder put in the path box before Button8 opens the
  // findings window.
  tree_.Write("src/a.vkp", "0001: 01");
  tree_.Write("phone.bin", "dump");
  TForm1& form = Open();
  form.Edit1.SetText(tree_.Path("src"));
  std::vector<std::string> chosen;
  bool driven = false;
  WhenFindingsOpen(form, [&](TForm2& findings) {
    // Two rounds on the same findings window, first Open and then Cancel. The cancel round must
    // leave the first round's choice in the box.
    for (const bool open : {true, false}) {
      // open is captured by value and the rest by reference.
      QTimer::singleShot(0, [&, open] {
        auto* dialog = OpenDialog<QFileDialog>();
        if (dialog == nullptr) return;
        driven = true;
        EXPECT_EQ(dialog->windowTitle().toStdString(), "Выберите файл прошивки");
        EXPECT_EQ(dialog->parentWidget(), forms::WidgetOf(findings));
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
        ASSERT_TRUE(name != nullptr && buttons != nullptr) << "not Qt's own dialog";
        name->setText(QString::fromStdString(tree_.Path("phone.bin")));
        // Both rounds type phone.bin, but only the first presses Open.
        buttons->button(open ? QDialogButtonBox::Open : QDialogButtonBox::Cancel)->click();
      });
      Click(findings.Button1);
      chosen.push_back(findings.Edit1.Text());
    }
    Click(findings.Button3);
  });

  // WhenFindingsOpen's action runs once this click has brought up the findings window.
  Click(form.Button8);

  EXPECT_TRUE(driven);
  // Two identical entries: the cancelled second round kept the path that the first round chose.
  EXPECT_EQ(chosen, (std::vector<std::string>{tree_.Path("phone.bin"), tree_.Path("phone.bin")}));
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace sheaf::test_support
