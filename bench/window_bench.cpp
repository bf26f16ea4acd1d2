// Times the window on FOLDER, offscreen, and prints one figure a line, "name value":
//   build     seconds from the click on "Собрать из указанной директории" to both lists drawn,
//             and the findings window too where the check opens it
//   boxed     seconds from that click to the build's box, the lists shown and the build checked
//   findings  1 where the findings window opened after the build, else 0
//   repaint_max  the longest wait, in seconds, from a repaint asked of the window to its paint
//             event, from the click to the box: asked every 10 ms from another thread, as the
//             window system would ask
//   repaint_max_building  the same, of the repaints answered before the build's end reached the
//             window
//   finish    seconds from the build's end reaching the window to the box: the lists filled on
//             the window's thread, and the check that runs beside them done
//   fill      seconds to fill the lists of a new window with the same lines, alone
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
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest/QTest>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "base/line_list.h"
#include "disk/posix/posix_disk.h"
#include "disk/program_folders.h"
#include "gui/Unit1.h"
#include "gui/forms/application.h"
#include "gui/forms/dialogs.h"
#include "gui/forms/qt/memo_box.h"
#include "gui/forms/qt/peer.h"
#include "repaint_waits.h"
#include "words/words.h"

namespace {

using Clock = sheaf::bench::RepaintWaits::Clock;

double Seconds(Clock::duration elapsed) { return std::chrono::duration<double>(elapsed).count(); }

// The waits of the repaints asked of the form; and when the build's end reached the window: the
// queued call that shows the lists' stage and draws it at once.
class RepaintProbe : public QObject {
 public:
  RepaintProbe(QWidget* form, const TForm1& built)
      : form_(form), built_(built), stage_(qobject_cast<QLabel*>(forms::WidgetOf(built.Label1))) {
    form_->installEventFilter(this);
  }

  void Start() {
    waits_.Start([this] {
      QMetaObject::invokeMethod(
          this,
          [this] {
            form_->update();
            updated_ = true;
          },
          Qt::QueuedConnection);
    });
  }
  void Stop() { waits_.Stop(!ended_); }

  const sheaf::bench::RepaintWaits& Waits() const { return waits_; }
  Clock::time_point BuildEnded() const { return build_ended_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != form_) return false;
    if (event->type() == QEvent::MetaCall && !ended_) call_started_ = Clock::now();
    if (event->type() == QEvent::Paint && !ended_ && built_.Busy() &&
        stage_->text() == QString::fromUtf8(sheaf::words::kShowingLists)) {
      ended_ = true;
      build_ended_ = call_started_;
    }
    // A paint for another reason before the asked update ran may not cover the whole form.
    if (event->type() == QEvent::Paint && updated_) {
      updated_ = false;
      waits_.Painted(!ended_);
    }
    return false;
  }

 private:
  QWidget* form_;
  const TForm1& built_;
  const QLabel* stage_;
  bool updated_ = false;
  bool ended_ = false;
  Clock::time_point call_started_;
  Clock::time_point build_ended_;
  sheaf::bench::RepaintWaits waits_;
};

// Seconds that `act` takes, with what it changed drawn as the screen would draw it.
double Seconds(QWidget* drawn, const std::function<void()>& act) {
  const auto start = Clock::now();
  act();
  QApplication::processEvents();
  drawn->grab();
  return Seconds(Clock::now() - start);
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
  sheaf::PosixDisk disk;
  const sheaf::ProgramFolders folders = sheaf::RunningProgramFolders();
  const auto form = forms::CreateForm<TForm1>(disk, folders);
  QWidget* window = forms::WidgetOf(*form);
  RepaintProbe repaints(window, *form);
  // A box would wait for a user; the time is the build's and the drawing's.
  std::vector<forms::BoxRequest> boxes;
  Clock::time_point boxed_at;
  forms::SetMessageBoxFunction([&](const forms::BoxRequest& box) {
    if (boxes.empty()) {
      boxed_at = Clock::now();
      repaints.Stop();
    }
    boxes.push_back(box);
  });

  form->Show();
  QApplication::processEvents();
  form->Edit1.SetText(folder);
  auto* build = qobject_cast<QPushButton*>(forms::WidgetOf(form->Button6));

  // Drawing the whole window into an image paints both lists as the screen would. The findings
  // window, where it opens, is drawn and closed from inside its own loop.
  repaints.Start();
  const auto start = Clock::now();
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
    built = Seconds(Clock::now() - start);
    dialog->close();
  });
  watch.start(1);
  // The click only starts the build; its end, the box and the findings window come through the
  // event loop.
  const double drawn = Seconds(window, [&] {
    build->click();
    while (form->Busy() || boxes.empty()) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
  });
  watch.stop();
  if (!findings) built = drawn;
  const double boxed = Seconds(boxed_at - start);
  const double finish = Seconds(boxed_at - repaints.BuildEnded());
  const long peak = PeakKib();
  // Anything but the one success box means the build did not merge.
  if (boxes.size() != 1 || boxes[0].icon != forms::BoxIcon::kInformation) {
    std::fprintf(stderr, "window_bench: the build of %s did not merge\n", folder.c_str());
    return 1;
  }

  double filled = 0;
  {
    sheaf::LineList names, lines;
    for (size_t i = 0; i < form->Memo1.LineCount(); ++i) names.Add(form->Memo1.Line(i));
    for (size_t i = 0; i < form->Memo2.LineCount(); ++i) lines.Add(form->Memo2.Line(i));
    const auto other = forms::CreateForm<TForm1>(disk, folders);
    other->Show();
    QApplication::processEvents();
    const auto fill_start = Clock::now();
    other->Memo1.SetLines(std::move(names));
    other->Memo2.ShowLines(std::make_shared<const sheaf::LineList>(std::move(lines)));
    filled = Seconds(Clock::now() - fill_start);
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
      "build %.6f\nboxed %.6f\nfindings %d\nrepaint_max %.6f\nrepaint_max_building %.6f\nfinish "
      "%.6f\nfill %.6f\npeak_kib %ld\ntype %.6f\nenter %.6f\nundo %.6f\ncopy_all %.6f\n"
      "scroll %.6f\nexit %.6f\n",
      built, boxed, findings ? 1 : 0, repaints.Waits().Longest(),
      repaints.Waits().LongestBuilding(), finish, filled, peak, typed, entered, undone, copied,
      scrolled, exited);
  return 0;
}
