// Times the window's build of FOLDER, offscreen: from the click on "Собрать из указанной
// директории" to both lists drawn. Prints the seconds. Run from a copy beside which the
// program's Temp and merged file may go, like the window itself.
//
// Usage: window_bench FOLDER

#include <QApplication>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <vector>

#include "Unit1.h"
#include "forms/application.h"
#include "forms/dialogs.h"
#include "forms/qt/peer.h"
#include "posix_disk.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_bench FOLDER\n");
    return 64;
  }
  const std::string folder = argv[1];
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  forms::TApplication application(argc, argv);
  application.SetTitle(kTitle);
  // A box would wait for a user; the time is the build's and the drawing's.
  std::vector<forms::BoxRequest> boxes;
  forms::SetMessageBoxFunction([&boxes](const forms::BoxRequest& box) { boxes.push_back(box); });

  sheaf::PosixDisk disk = sheaf::PosixDisk::ForRunningProgram();
  const auto form = forms::CreateForm<TForm1>(disk);
  form->Show();
  QApplication::processEvents();
  form->Edit1.SetText(folder);
  auto* button = qobject_cast<QPushButton*>(forms::WidgetOf(form->Button6));

  const auto start = std::chrono::steady_clock::now();
  button->click();
  QApplication::processEvents();
  // Drawing the whole window into an image paints both lists as the screen would.
  forms::WidgetOf(*form)->grab();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;

  // Anything but the one success box means the build did not merge.
  if (boxes.size() != 1 || boxes[0].icon != forms::BoxIcon::kInformation) {
    std::fprintf(stderr, "window_bench: the build of %s did not merge\n", folder.c_str());
    return 1;
  }
  std::printf("%.6f\n", took.count());
  return 0;
}
