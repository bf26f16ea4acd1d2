/*
 * Shows each kind of message box, through ShowMessage or MessageDlg, and inspects the real dialog
 * from a zero-delay timer that runs inside the box's modal loop. The text holds "\r" separators
 * and sixty 40-character words, so the box has to turn the separators into line breaks and wrap
 * the rest. The inspector then clicks the single OK, or rejects the box, so the show call returns
 * and the test can check that the inspector ran.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <functional>

#include "gui/forms/dialogs.h"
#include "gui/forms/qt/peer.h"
#include "qt/dialog.h"
#include "window_fixture.h"

namespace forms {
namespace {

struct BoxCase {
  const char* name;
  std::function<void(std::string_view)> show;
  // Window title the box must carry.
  const char* title;
  // Whether an icon label, i.e. a label with a pixmap, is expected.
  bool icon;
};

class MessageBoxTest : public ::testing::TestWithParam<BoxCase> {};

// The real box: its title and icon, one centred "OK", and the text on its lines, wrapped.
TEST_P(MessageBoxTest, ShowsTheTextWrappedAboveOneCentredOk) {
  const BoxCase& c = GetParam();
  const std::string long_line(40, 'x');
  // Each "\r" must become a line break, so the label starts with "first\nsecond\nxxx".
  std::string text = "first\rsecond\r";
  // Sixty words of 41 characters each, about 2460 in all, far wider than half a screen, which
  // forces wrapping.
  for (int i = 0; i < 60; ++i) text += long_line + " ";

  bool inspected = false;
  QTimer::singleShot(0, [&] {
    auto* box = sheaf::test_support::OpenDialog<QDialog>();
    if (box == nullptr) return;
    inspected = true;
    EXPECT_EQ(box->windowTitle().toStdString(), c.title);
    int text_labels = 0;
    int icon_labels = 0;
    for (QLabel* label : box->findChildren<QLabel*>()) {
      if (!label->pixmap().isNull()) {
        ++icon_labels;
        continue;
      }
      ++text_labels;
      EXPECT_TRUE(label->text().startsWith(QStringLiteral("first\nsecond\nxxx")));
      // The text label is kept within half the screen's available width.
      EXPECT_LE(label->width(), box->screen()->availableGeometry().width() / 2);
      // Taller than three lines of its font, which shows that the text wrapped.
      EXPECT_GT(label->height(), 3 * label->fontMetrics().height());
    }
    EXPECT_EQ(text_labels, 1);
    EXPECT_EQ(icon_labels, c.icon ? 1 : 0);
    auto* buttons = box->findChild<QDialogButtonBox*>();
    if (buttons != nullptr && buttons->buttons().size() == 1) {
      EXPECT_TRUE(buttons->centerButtons());
      // The mnemonic ampersand is removed before comparing with "OK".
      EXPECT_EQ(buttons->buttons()[0]->text().remove(u'&').toStdString(), "OK");
      buttons->buttons()[0]->click();
    } else {
      ADD_FAILURE() << "not one button";
      box->reject();
    }
  });
  c.show(text);
  EXPECT_TRUE(inspected);
}

// The plain box carries the application's title and no icon. The other two carry their kind as the
// title and an icon.
const BoxCase kBoxes[] = {
    {"Plain", [](std::string_view text) { ShowMessage(text); }, "Sheafwright v2.0", false},
    {"Information", [](std::string_view text) { MessageDlg(text, TMsgDlgType::kInformation); },
     "Information", true},
    {"Error", [](std::string_view text) { MessageDlg(text, TMsgDlgType::kError); }, "Error", true},
};

INSTANTIATE_TEST_SUITE_P(Forms, MessageBoxTest, ::testing::ValuesIn(kBoxes),
                         sheaf::test_support::CaseName());

}  // namespace
}  // namespace forms
