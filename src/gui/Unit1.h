#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "check/check_folder.h"
#include "check/patch_check.h"
#include "disk/disk.h"
#include "disk/program_folders.h"
#include "gui/Unit2.h"
#include "gui/forms/application.h"
#include "gui/forms/controls.h"
#include "gui/forms/off_thread.h"
#include "merge/build.h"
#include "version.h"

// The start-up once the application has its title: the main window on `disk` in `folders`, then
// the message loop until it closes. Without a program folder there is nowhere to stage or write:
// an error box says so and the program ends.
int StartMainWindow(forms::TApplication& application, sheaf::Disk& disk,
                    const sheaf::ProgramFolders& folders);

// The main window: every control of the program and every command.
class TForm1 : public forms::TForm {
 public:
  // Works on the files of `disk` in `folders`; "root.sf" is kept in the settings folder, or
  // where there is none in the folder that is current now.
  TForm1(sheaf::Disk& disk, const sheaf::ProgramFolders& folders);

  forms::TMemo Memo1{*this};
  forms::TMemo Memo2{*this};
  forms::TButton Button1{*this};
  forms::TButton Button2{*this};
  forms::TButton Button3{*this};
  forms::TEdit Edit1{*this};
  forms::TButton Button4{*this};
  forms::TButton Button5{*this};
  forms::TLabel Label1{*this};
  forms::TButton Button7{*this};
  forms::TLabel Label2{*this};
  forms::TButton Button6{*this};
  forms::TButton Button8{*this};

  void Button1Click(forms::TObject* sender);
  void Button2Click(forms::TObject* sender);
  void Button3Click(forms::TObject* sender);
  void Button4Click(forms::TObject* sender);
  void Button5Click(forms::TObject* sender);
  void Button6Click(forms::TObject* sender);
  void Button8Click(forms::TObject* sender);
  void DirCreate(forms::TObject* sender);
  // While a build or a check runs: the close button stops it, and the program ends once it has;
  // Esc stops it and the window goes back to waiting for a command.
  void FormCloseQuery(forms::TObject* sender, bool& can_close);
  void FormEscape(forms::TObject* sender);

  // The findings window, once it was first opened.
  TForm2* Findings() const { return findings_.get(); }
  // Whether a build or a check runs now, off the window's thread.
  bool Busy() const { return work_.Busy(); }

 private:
  using BuildFunction = std::function<sheaf::BuildResult(const sheaf::BuildOptions&)>;

  // Starts `build` off the window's thread, showing its progress, then shows what it did.
  void Build(sheaf::BuildSource source, BuildFunction build);
  // Progress shown in the labels, queued to the window's thread as often as `pace` lets it.
  sheaf::ProgressFunction ShownProgress(sheaf::ProgressPace& pace, bool check);
  // The commands that must wait while work runs.
  void SetCommandsEnabled(bool enabled);
  // "Найдено патчей:" and the count, or nothing without one.
  void ShowCount(std::optional<int32_t> count);
  // In place of the count while work goes on that counts nothing.
  void ShowStage(std::string_view stage);
  // A build's result, its names as the list shows them, and the check of what it merged.
  struct Built {
    // Shared with the lower box, which may show the merged lines from it.
    std::shared_ptr<sheaf::BuildResult> result = std::make_shared<sheaf::BuildResult>();
    sheaf::LineList shown_names;
    sheaf::CheckResult check;
  };
  // Shows the lists of what a build did, and checks what it merged beside them.
  void ShowLists(const std::shared_ptr<Built>& built);
  // Then its message, a failure in the default error box. Returns whether the check of what it
  // merged found what the user must see before flashing.
  bool TellBuild(sheaf::BuildSource source, Built& built);
  void ShowFindings(sheaf::CheckReport report);

  sheaf::Disk& disk_;
  const sheaf::ProgramFolders folders_;
  // What Label2 showed when no work ran: work that ends without a build's count shows it again.
  std::optional<int32_t> shown_count_;
  // The check of the last build that merged.
  std::optional<sheaf::CheckReport> last_check_;
  std::unique_ptr<TForm2> findings_;
  // In the folder the program started in, which relative paths are taken from.
  std::string saved_path_file_;
  // Last: it goes first, stopping and joining work still running.
  forms::OffThreadWork work_;
};

extern TForm1* Form1;

// The folder browser titled `caption`: the chosen folder, or "" when cancelled.
std::string PickFolder(const std::string& caption);
