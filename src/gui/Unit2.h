#pragma once

#include "check/firmware.h"
#include "check/patch_check.h"
#include "disk/disk.h"
#include "gui/forms/controls.h"

// The findings window: what a check of the patches found, one finding a line, and the same
// patches held against a firmware dump that the user names. The dump and its base stay in
// their boxes from one opening to the next.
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

  // Lists the findings of `report` and shows the window as a dialog until it is closed.
  void ShowFindings(sheaf::CheckReport report);

  void Button1Click(forms::TObject* sender);
  void Button2Click(forms::TObject* sender);
  void Button3Click(forms::TObject* sender);

 private:
  void List(const sheaf::FirmwareReport* firmware);

  sheaf::Disk& disk_;
  sheaf::CheckReport report_;
};
