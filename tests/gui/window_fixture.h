#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "gui/Unit1.h"
#include "gui/forms/dialogs.h"
#include "probe.h"
#include "real_disk.h"
#include "temp_tree.h"

namespace forms {
inline void PrintTo(const BoxRequest& box, std::ostream* out) {
  *out << "{icon " << static_cast<int>(box.icon) << ", \"" << box.title << "\", \"" << box.text
       << "\"}";
}
}  // namespace forms

namespace sheaf::test_support {

// Table rows print as their names.
template <class Case>
requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// A table row's name as its test's name.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

// A point the work's thread stops at until the test lets it go on.
class Gate {
 public:
  void Wait() {
    std::unique_lock lock(mutex_);
    reached_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool Reached() {
    std::lock_guard lock(mutex_);
    return reached_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool reached_ = false;
  bool open_ = false;
};

// The box of a build that merged.
inline const forms::BoxRequest kMergedBox = {forms::BoxIcon::kInformation, "Information",
                                             "Патчи были успешно собраны"};

// A box the window showed, with the number of names Memo1 showed at that moment.
struct ShownBox {
  forms::BoxRequest box;
  int names_shown = -1;  // -1 while the window is still being created
};

// The window on a temporary program folder "prog/", started in the temporary folder "start/".
// Its message boxes are recorded instead of shown.
class WindowTest : public ::testing::Test {
 protected:
  WindowTest();
  ~WindowTest() override;

  // Creates the window as the start-up does, on `disk` in `folders` (the fixture's where none
  // are given), and shows it.
  TForm1& Open(Disk& disk, const ProgramFolders& folders);
  TForm1& Open(Disk& disk) { return Open(disk, folders_); }
  TForm1& Open() { return Open(disk_); }

  // Clicked as a user clicks it; a build or check it starts is waited for, the window's messages
  // handled meanwhile, so that the test goes on with the window as the work left it.
  void Click(forms::TButton& button);
  // Handles the window's messages until no build, check or comparison runs.
  void AwaitIdle();
  // Does `action` from inside the findings window's own loop, once it is open; until then the
  // loops that run are the work's.
  static void WhenFindingsOpen(TForm1& form, std::function<void(TForm2&)> action);
  // The boxes shown so far, without the names count.
  std::vector<forms::BoxRequest> Boxes() const;
  // The shown text of a button, label or path box.
  static std::string Text(const forms::TControl& control) { return probe::Text(control); }
  // What a memo holds, line by line, as the program reads it.
  static std::vector<std::string> LinesOf(const forms::TMemo& memo);

  std::string DefaultPath() const { return tree_.Folder("prog") + "Patches"; }

  TempTree tree_;
  RealDisk disk_;
  ProgramFolders folders_;
  std::vector<ShownBox> boxes_;
  std::unique_ptr<TForm1> form_;

 private:
  forms::MessageBoxFunction shown_before_;
};

}  // namespace sheaf::test_support
