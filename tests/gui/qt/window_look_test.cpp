/*
 * Opens the main window through the shared fixture and checks, in one case, how it first looks:
 * its title, its outer or client size, centring on the screen's free area, its font and whether
 * that font is installed, its filled button-coloured background, its icon sizes and the
 * application name.
 */
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QScreen>
#include <QWindow>

#include "gui/forms/qt/peer.h"
#include "window_fixture.h"

namespace sheaf::test_support {
namespace {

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
  // Centred means the frame's centre lies within two pixels, x and y offsets summed, of the
  // available area's centre.
  const QPoint off =
      window->frameGeometry().center() - window->screen()->availableGeometry().center();
  EXPECT_LE(off.manhattanLength(), 2);
  EXPECT_EQ(window->font().families().value(0).toStdString(), "MS Sans Serif");
  EXPECT_EQ(window->font().pointSize(), 8);
  // The family Qt actually matched must be one the font database lists.
  EXPECT_TRUE(QFontDatabase::families().contains(QFontInfo(window->font()).family()));
  EXPECT_EQ(window->backgroundRole(), QPalette::Button);
  EXPECT_TRUE(window->autoFillBackground());
  EXPECT_EQ(window->windowIcon().availableSizes(),
            (QList<QSize>{{16, 16}, {32, 32}, {64, 64}, {128, 128}}));
  EXPECT_EQ(QCoreApplication::applicationName().toStdString(), "Sheafwright v2.0");
}

}  // namespace
}  // namespace sheaf::test_support
