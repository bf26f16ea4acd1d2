#pragma once

#include "check/firmware.h"
#include "check/patch_check.h"
#include "disk/disk.h"
#include "gui/forms/controls.h"
#include "gui/forms/off_thread.h"

// The findings window: what a check of the patches found, one finding a line, and the same
// patches held against a firmware dump that the user names, off the window's thread. The dump
// and its base stay in their boxes from one opening to the next.
class TForm2 : public forms::TForm {
 public:
  TForm2(forms::TForm& owner, sheaf::Disk& disk);

  forms::TMemo Memo1{*this};
  forms::TLabel Label1{*this};
  forms::TEdit Edit1{*this};
  forms::TButton Button1{*this};
  forms::TLabel Label2{*this};
  forms::TEdit Edit2{*this};
  forms::TButton Button2{*this};
  forms::TButton Button3{*this};
  forms::TLabel Label3{*this};

  // Lists the findings of `report` and shows the window as a dialog until it is closed.
  void ShowFindings(sheaf::CheckReport report);

  void Button1Click(forms::TObject* sender);
  void Button2Click(forms::TObject* sender);
  void Button3Click(forms::TObject* sender);
  // While the dump is read: the close button and "Закрыть" stop it, and the window closes once
  // it has; Esc stops it and the window goes on with its list as it was.
  void FormCloseQuery(forms::TObject* sender, bool& can_close);
  void FormEscape(forms::TObject* sender);

  // Whether the dump is being read now, off the window's thread.
  bool Busy() const { return work_.Busy(); }

 private:
  void List(const sheaf::FirmwareReport* firmware);
  // The commands that must wait while the dump is read.
  void SetCommandsEnabled(bool enabled);

  sheaf::Disk& disk_;
  sheaf::CheckReport report_;
  // Last: it goes first, stopping and joining a comparison still running.
  forms::OffThreadWork work_;
};
