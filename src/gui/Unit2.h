#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "base/large_allocator.h"
#include "check/finding_records.h"
#include "check/firmware.h"
#include "check/patch_check.h"
#include "disk/disk.h"
#include "gui/forms/controls.h"
#include "gui/forms/off_thread.h"

namespace sheaf {
class FindingText;
}

// The findings window: what a check of the patches found, and the same patches held against a
// firmware dump that the user names, off the window's thread. Above, the pairs of patches with
// findings between them, worst first, under a row for every finding; below them, the findings of
// the pair chosen, a row each, drawn as they show from the check's own records; then the
// summary. The dump and its base stay in their boxes from one opening to the next.
class TForm2 : public forms::TForm {
 public:
  TForm2(forms::TForm& owner, sheaf::Disk& disk);
  ~TForm2() override;

  forms::TListView ListView1{*this};  // the pairs
  forms::TListView ListView2{*this};  // the findings
  forms::TMemo Memo1{*this};          // the summary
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

  void ListView1SelectItem(forms::TObject* sender);
  void ListView2ColumnClick(forms::TObject* sender, int column);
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
  // Lists the report's findings, and those against `firmware` where it is given.
  void List(std::optional<sheaf::FirmwareReport> firmware);
  // Shows the findings of the pair chosen, in the order sorted.
  void ShowChosen();
  const sheaf::FirmwareReport* Firmware() const { return firmware_ ? &*firmware_ : nullptr; }
  sheaf::FindingRef Row(size_t row) const {
    return shown_all_ ? records_[row] : records_[shown_[row]];
  }
  // The commands that must wait while the dump is read.
  void SetCommandsEnabled(bool enabled);

  sheaf::Disk& disk_;
  sheaf::CheckReport report_;
  std::optional<sheaf::FirmwareReport> firmware_;
  std::unique_ptr<sheaf::FindingText> text_;
  // Every finding, in the order sorted; those shown, by their place there, unless all are.
  sheaf::LargeVector<sheaf::FindingRef> records_;
  sheaf::LargeVector<uint32_t> shown_;
  bool shown_all_ = true;
  std::vector<sheaf::PatchPair> pairs_;
  // The column sorted by, and whether the other way; none: the report's order.
  std::optional<int> sorted_by_;
  bool descending_ = false;
  // Last: it goes first, stopping and joining a comparison still running.
  forms::OffThreadWork work_;
};
