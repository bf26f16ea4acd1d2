// Times the window on FOLDER, offscreen, and prints one figure a line, "name value":
//   build     seconds from the click on "Собрать из указанной директории" to both lists drawn,
//             and the findings window too where the check opens it
//   boxed     seconds from that click to the build's box, the lists shown and the build checked
//   findings  1 where the findings window opened after the build, else 0
//   peak_kib  the peak memory of the process once the lists are drawn
//   type, enter, undo   seconds for one character, one Enter and one Ctrl+Z in the middle of
//             the lower box, each drawn
//   copy_all  seconds for Ctrl+A then Ctrl+C of the whole lower box
//   scroll    seconds for a click on the right arrow of the lower box's horizontal scroll bar,
//             drawn
//   exit      seconds from the click on "Выход" to the window gone
// Run from a copy beside which the program's Temp and merged file may go, like the window.
//
// Usage: window_bench FOLDER

#include <sys/resource.h>

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest/QTest>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "disk/posix/posix_disk.h"
#include "gui/Unit1.h"
#include "gui/forms/application.h"
#include "gui/forms/dialogs.h"
#include "gui/forms/qt/memo_box.h"
#include "gui/forms/qt/peer.h"

namespace {

// Seconds that `act` takes, with what it changed drawn as the screen would draw it.
double Seconds(QWidget* drawn, const std::function<void()>& act) {
  const auto start = std::chrono::steady_clock::now();
  act();
  QApplication::processEvents();
  drawn->grab();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

long PeakKib() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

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
  std::chrono::steady_clock::time_point boxed_at;
  forms::SetMessageBoxFunction([&boxes, &boxed_at](const forms::BoxRequest& box) {
    if (boxes.empty()) boxed_at = std::chrono::steady_clock::now();
    boxes.push_back(box);
  });

  sheaf::PosixDisk disk = sheaf::PosixDisk::ForRunningProgram();
  const auto form = forms::CreateForm<TForm1>(disk);
  QWidget* window = forms::WidgetOf(*form);
  form->Show();
  QApplication::processEvents();
  form->Edit1.SetText(folder);
  auto* build = qobject_cast<QPushButton*>(forms::WidgetOf(form->Button6));

  // Drawing the whole window into an image paints both lists as the screen would. The findings
  // window, where it opens, is drawn and closed from inside its own loop.
  const auto start = std::chrono::steady_clock::now();
  double built = 0;
  bool findings = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) return;
    watch.stop();
    findings = true;
    window->grab();
    dialog->grab();
    built = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    dialog->close();
  });
  watch.start(1);
  const double clicked = Seconds(window, [build] { build->click(); });
  watch.stop();
  if (!findings) built = clicked;
  const double boxed = std::chrono::duration<double>(boxed_at - start).count();
  const long peak = PeakKib();
  // Anything but the one success box means the build did not merge.
  if (boxes.size() != 1 || boxes[0].icon != forms::BoxIcon::kInformation) {
    std::fprintf(stderr, "window_bench: the build of %s did not merge\n", folder.c_str());
    return 1;
  }

  auto* box = static_cast<forms::MemoBox*>(forms::WidgetOf(form->Memo2));
  box->setFocus();
  box->SendScintilla(QsciScintillaBase::SCI_GOTOLINE, form->Memo2.LineCount() / 2);
  const double typed = Seconds(box, [box] { QTest::keyClick(box, Qt::Key_A); });
  const double entered = Seconds(box, [box] { QTest::keyClick(box, Qt::Key_Return); });
  const double undone =
      Seconds(box, [box] { QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier); });
  const double copied = Seconds(box, [box] {
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
  });
  if (QGuiApplication::clipboard()->text().isEmpty()) {
    std::fprintf(stderr, "window_bench: Ctrl+C copied nothing\n");
    return 1;
  }
  QScrollBar* bar = box->horizontalScrollBar();
  const double scrolled = Seconds(box, [bar] {
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 3, bar->height() / 2));
  });
  auto* exit = qobject_cast<QPushButton*>(forms::WidgetOf(form->Button3));
  const double exited = Seconds(window, [exit] { exit->click(); });
  if (window->isVisible()) {
    std::fprintf(stderr, "window_bench: \"Выход\" left the window open\n");
    return 1;
  }

  std::printf(
      "build %.6f\nboxed %.6f\nfindings %d\npeak_kib %ld\ntype %.6f\nenter %.6f\nundo "
      "%.6f\ncopy_all %.6f\n"
      "scroll %.6f\nexit %.6f\n",
      built, boxed, findings ? 1 : 0, peak, typed, entered, undone, copied, scrolled, exited);
  return 0;
}
