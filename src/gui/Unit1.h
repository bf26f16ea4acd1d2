#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "check/patch_check.h"
#include "disk/disk.h"
#include "gui/Unit2.h"
#include "gui/forms/controls.h"
#include "merge/build.h"
#include "version.h"

namespace forms {
class TApplication;
}

// The start-up once the application has its title: the main window on `disk`, then the message
// loop until it closes. Without a program folder there is nowhere to stage or write: an error
// box says so and the program ends.
int StartMainWindow(forms::TApplication& application, sheaf::Disk& disk);

// The main window: every control of the program and every command.
class TForm1 : public forms::TForm {
 public:
  // Works on the files of `disk`; "root.sf" is kept in its settings folder, or where it has
  // none in the folder that is current now.
  explicit TForm1(sheaf::Disk& disk);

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

  // The findings window, once it was first opened.
  TForm2* Findings() const { return findings_.get(); }

 private:
  // Runs `build` under the wait cursor and shows what it did, then the findings that must be seen.
  void Build(sheaf::BuildSource source, const std::function<sheaf::BuildResult()>& build);
  // Shows what a build from `source` did: the lists and captions, then its message, a failure in
  // the default error box. Returns whether the check of what it merged found what the user
  // must see before flashing.
  bool ShowBuild(sheaf::BuildSource source, sheaf::BuildResult result);
  void ShowFindings(sheaf::CheckReport report);

  sheaf::Disk& disk_;
  // The check of the last build that merged.
  std::optional<sheaf::CheckReport> last_check_;
  std::unique_ptr<TForm2> findings_;
  // In the folder the program started in, which relative paths are taken from.
  std::string saved_path_file_;
};

extern TForm1* Form1;

// The folder browser titled `caption`: the chosen folder, or "" when cancelled.
std::string PickFolder(const std::string& caption);
