#include "gui/Unit1.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "base/display_text.h"
#include "check/check_folder.h"
#include "check/check_merged.h"
#include "disk/io_failure.h"
#include "gui/forms/application.h"
#include "gui/forms/dialogs.h"
#include "gui/must_be_seen.h"
#include "merge/build.h"
#include "merge/folders.h"
#include "merge/saved_path.h"
#include "words/words.h"

TForm1* Form1 = nullptr;

namespace {

// A failure in the default error box, worded as the program words it.
void ShowFailure(const sheaf::IoFailure& failure) {
  forms::Application->ShowError(sheaf::words::FailureMessage(failure.code()));
}

// A failure of the program's own files, naming the file or folder that failed, as the command
// line names it.
void ShowFailureAt(const sheaf::IoFailure& failure) {
  forms::Application->ShowError(failure.path().empty()
                                    ? sheaf::words::FailureMessage(failure.code())
                                    : sheaf::words::FailureAt("", failure));
}

// Runs a step on the program's own files, showing its failure so.
template <class Step>
void Reported(Step&& step) {
  try {
    step();
  } catch (const sheaf::IoFailure& failure) {
    ShowFailureAt(failure);
  }
}

forms::MemoMenuWords MemoMenu() {
  using namespace sheaf::words;
  return {std::string(kMenuUndo),     std::string(kMenuRedo),  std::string(kMenuCut),
          std::string(kMenuCopy),     std::string(kMenuPaste), std::string(kMenuDelete),
          std::string(kMenuSelectAll)};
}

// The names as the command line prints them, so that each is one line of the box whatever it
// holds; the build's own bytes are left as they are.
sheaf::LineList ShownNames(const sheaf::LineList& names) {
  sheaf::LineList shown;
  for (size_t i = 0; i < names.Count(); ++i) shown.Add(sheaf::ShownOneLine(names[i]));
  return shown;
}

// After a file was put in place: that it may not stay there.
void WarnNotConfirmed(const std::optional<sheaf::IoFailure>& unconfirmed) {
  if (!unconfirmed) return;
  forms::MessageDlg(sheaf::words::FailureAt(sheaf::words::kNotConfirmed, *unconfirmed),
                    forms::TMsgDlgType::kWarning);
}

}  // namespace

int StartMainWindow(forms::TApplication& application, sheaf::Disk& disk,
                    const sheaf::ProgramFolders& folders) {
  if (folders.program.empty()) {
    forms::MessageDlg(sheaf::words::kNoProgramFolder, forms::TMsgDlgType::kError);
    return EXIT_FAILURE;
  }
  application.CreateForm(Form1, disk, folders);
  return application.Run();
}

TForm1::TForm1(sheaf::Disk& disk, const sheaf::ProgramFolders& folders)
    : disk_(disk),
      folders_(folders),
      saved_path_file_(sheaf::SavedPathFile(disk, folders.settings)),
      work_(*this, [this](bool busy) {
        SetCommandsEnabled(!busy);
        // The progress goes: the labels show the last build's count again, or the new one's.
        if (!busy) ShowCount(shown_count_);
      }) {
  SetCaption(kTitle);
  SetOuterSize(546, 543);
  SetClientSize(538, 505);
  SetPosition(forms::TPosition::kScreenCenter);
  SetFont("MS Sans Serif", 8);
  OnCreate = {this, &TForm1::DirCreate};
  OnCloseQuery = {this, &TForm1::FormCloseQuery};
  OnEscape = {this, &TForm1::FormEscape};

  for (forms::TMemo* memo : {&Memo1, &Memo2}) memo->SetMenuWords(MemoMenu());
  Memo1.SetBounds(16, 16, 497, 153);
  Memo1.SetTabOrder(0);
  Memo2.SetBounds(16, 184, 497, 209);
  Memo2.SetTabOrder(1);
  Edit1.SetBounds(16, 440, 297, 21);
  Edit1.SetTabOrder(5);
  Label1.SetPlace(16, 472);
  Label2.SetPlace(103, 472);

  struct ButtonDescription {
    forms::TButton TForm1::*button;
    int left, top, width, height;
    std::string_view caption;
    int tab_order;
    void (TForm1::*click)(forms::TObject*);
  };
  const ButtonDescription buttons[] = {
      {&TForm1::Button1, 266, 408, 249, 25, sheaf::words::kBuildFromProgramFolder, 2,
       &TForm1::Button1Click},
      {&TForm1::Button2, 360, 472, 75, 25, sheaf::words::kInfoButton, 3, &TForm1::Button2Click},
      {&TForm1::Button3, 440, 472, 75, 25, sheaf::words::kExitButton, 4, &TForm1::Button3Click},
      {&TForm1::Button4, 320, 440, 35, 25, sheaf::words::kBrowseButton, 6, &TForm1::Button4Click},
      {&TForm1::Button5, 360, 440, 75, 25, sheaf::words::kSavePathButton, 7, &TForm1::Button5Click},
      {&TForm1::Button7, 440, 440, 75, 25, sheaf::words::kLoadPathButton, 8, &TForm1::DirCreate},
      {&TForm1::Button6, 16, 408, 249, 25, sheaf::words::kBuildFromChosenFolder, 9,
       &TForm1::Button6Click},
      {&TForm1::Button8, 280, 472, 75, 25, sheaf::words::kCheckButton, 10, &TForm1::Button8Click},
  };
  for (const ButtonDescription& description : buttons) {
    forms::TButton& button = this->*description.button;
    button.SetBounds(description.left, description.top, description.width, description.height);
    button.SetCaption(description.caption);
    button.SetTabOrder(description.tab_order);
    button.OnClick = {this, description.click};
  }
}

void TForm1::Button1Click(forms::TObject*) {
  Build(sheaf::BuildSource::kPatchFolder, [this](const sheaf::BuildOptions& options) {
    return sheaf::BuildFromProgramFolder(disk_, folders_, options);
  });
}

void TForm1::Button6Click(forms::TObject*) {
  Build(sheaf::BuildSource::kChosenFolder,
        [this, folder = Edit1.Text()](const sheaf::BuildOptions& options) {
          return sheaf::BuildFromFolder(disk_, folders_, folder, options);
        });
}

void TForm1::Build(sheaf::BuildSource source, BuildFunction build) {
  auto built = std::make_shared<Built>();
  work_.Run(
      [this, build = std::move(build), built](std::stop_token stop) {
        sheaf::BuildOptions options;
        options.cancel = stop;
        sheaf::ProgressPace pace;
        options.progress = ShownProgress(pace, false);
        options.waiting = [this] { Queue([this] { ShowStage(sheaf::words::kWaitingForBuild); }); };
        options.writing = [this] { Queue([this] { ShowStage(sheaf::words::kWritingMerged); }); };
        *built->result = build(options);
        // Made here rather than on the window's thread, which has the lists to fill.
        built->shown_names = ShownNames(built->result->staged_names);
      },
      [this, built] {
        if (built->result->outcome != sheaf::BuildOutcome::kCancelled) ShowLists(built);
      },
      [this, source, built](forms::OffThreadWork::Ending& ending) {
        if (built->result->outcome == sheaf::BuildOutcome::kCancelled) return;
        const bool must_be_seen = TellBuild(source, *built);
        // The check is done with the merged lines, and a box that shows them keeps its share.
        built->result.reset();
        if (must_be_seen) {
          // After the wait cursor: the findings window is the user's to read.
          ending.wait.reset();
          ShowFindings(*last_check_);
        }
      });
}

sheaf::ProgressFunction TForm1::ShownProgress(sheaf::ProgressPace& pace, bool check) {
  return [this, &pace, check](const sheaf::Progress& progress) {
    // The last figure always, so the count is whole before the work that follows.
    const bool last =
        progress.stage == sheaf::Progress::Stage::kDoing && progress.done == progress.found;
    if (!pace.Due() && !last) return;
    Queue([this, progress, check] {
      Label1.SetCaption(sheaf::words::kFound);
      Label2.SetCaption(sheaf::words::WindowProgress(progress, check));
    });
  };
}

void TForm1::FormCloseQuery(forms::TObject*, bool& can_close) {
  if (!work_.Busy()) return;
  work_.Stop(true);
  can_close = false;
}

void TForm1::FormEscape(forms::TObject*) { work_.Stop(false); }

void TForm1::SetCommandsEnabled(bool enabled) {
  forms::TControl* const commands[] = {&Button1, &Button6, &Button2, &Button4,
                                       &Button5, &Button7, &Button8, &Edit1};
  for (forms::TControl* command : commands) command->SetEnabled(enabled);
}

void TForm1::ShowCount(std::optional<int32_t> count) {
  Label1.SetCaption(count ? sheaf::words::kFound : "");
  Label2.SetCaption(count ? std::to_string(*count) : "");
}

void TForm1::ShowStage(std::string_view stage) {
  Label1.SetCaption(stage);
  Label2.SetCaption("");
}

// The last build's check, or a check of the folder in the path box when nothing was merged yet.
void TForm1::Button8Click(forms::TObject*) {
  if (last_check_) {
    ShowFindings(*last_check_);
    return;
  }
  auto checked = std::make_shared<sheaf::CheckResult>();
  work_.Run(
      [this, checked, folder = Edit1.Text()](std::stop_token stop) {
        sheaf::ProgressPace pace;
        *checked = sheaf::CheckFolder(disk_, folders_, folder, std::nullopt,
                                      ShownProgress(pace, true), stop);
      },
      nullptr,
      [this, checked](forms::OffThreadWork::Ending& ending) {
        ending.wait.reset();
        switch (checked->outcome) {
          case sheaf::CheckOutcome::kChecked:
            ShowFindings(std::move(checked->report));
            break;
          case sheaf::CheckOutcome::kNothingFound:
            forms::ShowMessage(sheaf::words::NothingFound(sheaf::BuildSource::kChosenFolder));
            break;
          case sheaf::CheckOutcome::kFailed:
            ShowFailure(*checked->failure);
            break;
          case sheaf::CheckOutcome::kCancelled:  // stopped by the user, who knows it
            break;
        }
      });
}

void TForm1::ShowFindings(sheaf::CheckReport report) {
  if (!findings_) findings_ = forms::CreateForm<TForm2>(*this, disk_);
  findings_->ShowFindings(std::move(report));
}

void TForm1::ShowLists(const std::shared_ptr<Built>& built) {
  // Drawn now: the window's thread fills the lists before it draws again.
  ShowStage(sheaf::words::kShowingLists);
  Repaint();
  last_check_.reset();
  const sheaf::BuildResult& result = *built->result;
  // Checked from the lines the build holds, on a thread of its own while the boxes take them;
  // the window answers until the check is done, and stopping the work stops it.
  if (result.outcome == sheaf::BuildOutcome::kMerged) {
    work_.Beside([built](std::stop_token stop) {
      built->check = sheaf::CheckMerged(*built->result, std::move(stop));
    });
  }
  Memo1.SetLines(std::move(built->shown_names));
  Memo2.ShowLines(std::shared_ptr<const sheaf::LineList>(built->result, &result.merged_lines));
  // Shown once the work has ended.
  shown_count_ = result.count;
}

bool TForm1::TellBuild(sheaf::BuildSource source, Built& built) {
  const sheaf::BuildResult& result = *built.result;
  if (result.lock_was_open_to_others) {
    forms::MessageDlg(std::string(sheaf::words::kLockWasOpenToOthers) +
                          sheaf::ShownUtf8(sheaf::BuildLockFile(folders_.program)),
                      forms::TMsgDlgType::kWarning);
  }
  switch (result.outcome) {
    case sheaf::BuildOutcome::kMerged:
      forms::MessageDlg(sheaf::words::kMerged, forms::TMsgDlgType::kInformation);
      WarnNotConfirmed(result.unconfirmed);
      switch (built.check.outcome) {
        case sheaf::CheckOutcome::kChecked:
          last_check_ = std::move(built.check.report);
          return MustBeSeen(*last_check_);
        case sheaf::CheckOutcome::kFailed:  // without the memory for it, the merge stands
          ShowFailure(*built.check.failure);
          return false;
        case sheaf::CheckOutcome::kNothingFound:
        case sheaf::CheckOutcome::kCancelled:  // stopped by the user, who knows it
          return false;
      }
      return false;
    case sheaf::BuildOutcome::kNothingFound:
      forms::ShowMessage(sheaf::words::NothingFound(source));
      break;
    case sheaf::BuildOutcome::kUnreadableCopy:
      // The path is shown in readable form, so the message stays one text in one encoding.
      forms::MessageDlg(
          std::string(sheaf::words::kUnreadableCopy) + sheaf::ShownUtf8(result.failure->path()),
          forms::TMsgDlgType::kError);
      break;
    case sheaf::BuildOutcome::kFailed:
      ShowFailure(*result.failure);
      break;
    case sheaf::BuildOutcome::kCancelled:  // stopped by the user, who knows it
      break;
  }
  return false;
}

void TForm1::Button2Click(forms::TObject*) { forms::ShowMessage(sheaf::words::kInfo); }

void TForm1::Button3Click(forms::TObject*) { Close(); }

void TForm1::Button4Click(forms::TObject*) {
  const std::string folder = PickFolder(std::string(sheaf::words::kChooseFolder));
  if (!folder.empty()) Edit1.SetText(folder);
}

void TForm1::Button5Click(forms::TObject*) {
  Reported([this] {
    const std::optional<sheaf::IoFailure> unconfirmed =
        sheaf::WriteSavedPath(disk_, folders_.settings, saved_path_file_, Edit1.Text());
    forms::MessageDlg(sheaf::words::kPathSaved, forms::TMsgDlgType::kInformation);
    WarnNotConfirmed(unconfirmed);
  });
}

void TForm1::DirCreate(forms::TObject*) {
  const std::string& program_folder = folders_.program;
  sheaf::MakePatchFolder(disk_, folders_);
  Edit1.SetText("");
  // A missing or unreadable file is replaced by the default.
  if (const sheaf::SavedPath saved = sheaf::ReadSavedPath(disk_, saved_path_file_); saved.folder) {
    Edit1.SetText(*saved.folder);
    if (saved.unclosed) ShowFailureAt(*saved.unclosed);
    return;
  }
  Reported([&] {
    const std::string folder = sheaf::DefaultPatchFolder(program_folder);
    Edit1.SetText(folder);
    WarnNotConfirmed(sheaf::WriteSavedPath(disk_, folders_.settings, saved_path_file_, folder));
  });
}

std::string PickFolder(const std::string& caption) {
  std::string folder = forms::SelectDirectory(caption);
  // A bare drive ("C:") names its current folder; the root is meant.
  if (folder.size() == 2 && folder[1] == ':') folder += '\\';
  return folder;
}
