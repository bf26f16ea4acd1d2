/*
 * The findings window shows a check report in two virtual lists. The upper list has an
 * all-findings row followed by one row per patch pair. The lower list shows findings: every
 * record, or only those of the pair chosen above. OnData callbacks build each cell on demand from
 * text_, records_ and pairs_, and List rebuilds these three together. ShowFindings must come
 * first, since it sets report_ and lists it before the window is shown modally.
 */
#include "gui/Unit2.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/display_text.h"
#include "disk/io_failure.h"
#include "gui/forms/application.h"
#include "gui/forms/dialogs.h"
#include "merge/progress.h"
#include "words/check_report.h"
#include "words/words.h"

// While a comparison runs, work_ disables the firmware controls; when it ends, work_ clears the
// progress text in Label3.
TForm2::TForm2(forms::TForm& owner, sheaf::Disk& disk)
    : forms::TForm(&owner), disk_(disk), work_(*this, [this](bool busy) {
        SetCommandsEnabled(!busy);
        if (!busy) Label3.SetCaption("");
      }) {
  SetCaption(sheaf::words::kFindingsTitle);
  OnCloseQuery = {this, &TForm2::FormCloseQuery};
  OnEscape = {this, &TForm2::FormEscape};
  SetClientSize(620, 420);
  SetPosition(forms::TPosition::kOwnerFormCenter);
  SetFont("MS Sans Serif", 8);

  std::vector<forms::TListView::Column> pair_columns;
  const int pair_widths[] = {170, 170, 250};
  for (size_t i = 0; i < std::size(pair_widths); ++i) {
    pair_columns.push_back({sheaf::words::kPairColumnTitles[i], pair_widths[i]});
  }
  ListView1.SetBounds(8, 8, 604, 100);
  ListView1.SetColumns(pair_columns);
  ListView1.SetTabOrder(0);
  // Row 0 is the all-findings row, with the total record count in its third column, and row n
  // shows pairs_[n - 1]. Until List has built text_, every cell is empty.
  ListView1.OnData = [this](size_t row, int column) -> std::string {
    if (!text_) return {};
    if (row == 0) {
      return column == 0   ? std::string(sheaf::words::kAllFindings)
             : column == 2 ? std::to_string(records_.size())
                           : std::string();
    }
    const sheaf::PatchPair& pair = pairs_[row - 1];
    switch (column) {
      case 0:
        return sheaf::ShownUtf8(text_->Name(pair.earlier));
      case 1:
        // A pair whose later side is PatchPair::kFirmware shows the fixed firmware caption in
        // place of a patch name.
        return pair.later == sheaf::PatchPair::kFirmware
                   ? std::string(sheaf::words::kPairFirmware)
                   : sheaf::ShownUtf8(text_->Name(pair.later));
      default:
        return sheaf::words::PairCounts(pair);
    }
  };
  ListView1.OnSelectItem = {this, &TForm2::ListView1SelectItem};

  std::vector<forms::TListView::Column> finding_columns;
  const int finding_widths[] = {135, 115, 120, 150, 80};
  for (int i = 0; i < sheaf::kFindingColumns; ++i) {
    finding_columns.push_back({sheaf::words::kFindingColumnTitles[i], finding_widths[i]});
  }
  ListView2.SetBounds(8, 114, 604, 186);
  ListView2.SetColumns(finding_columns);
  ListView2.SetMultiSelect(true);
  ListView2.SetTabOrder(1);
  ListView2.OnData = [this](size_t row, int column) {
    return sheaf::ShownUtf8(text_->Cell(Row(row), static_cast<sheaf::FindingColumn>(column)));
  };
  ListView2.OnRowText = [this](size_t row) { return sheaf::ShownUtf8(text_->Line(Row(row))); };
  ListView2.OnColumnClick = {this, &TForm2::ListView2ColumnClick};

  Memo1.SetBounds(8, 306, 604, 40);
  Memo1.SetReadOnly(true);
  Memo1.SetTabOrder(2);
  Label1.SetCaption(sheaf::words::kFirmwareLabel);
  Label1.SetPlace(8, 358);
  Edit1.SetBounds(80, 354, 493, 21);
  Edit1.SetTabOrder(3);
  Label2.SetCaption(sheaf::words::kBaseLabel);
  Label2.SetPlace(8, 390);
  Edit2.SetBounds(80, 386, 97, 21);
  // The base starts at 0, and Button2Click refuses to compare while ParseFirmwareBase cannot read
  // it.
  Edit2.SetText("0");
  Edit2.SetTabOrder(5);
  Label3.SetPlace(267, 390);

  struct ButtonDescription {
    forms::TButton TForm2::*button;
    int left, top, width;
    std::string_view caption;
    int tab_order;
    void (TForm2::*click)(forms::TObject*);
  };
  const ButtonDescription buttons[] = {
      {&TForm2::Button1, 577, 352, 35, sheaf::words::kBrowseButton, 4, &TForm2::Button1Click},
      {&TForm2::Button2, 184, 384, 75, sheaf::words::kCompareButton, 6, &TForm2::Button2Click},
      {&TForm2::Button3, 537, 384, 75, sheaf::words::kCloseButton, 7, &TForm2::Button3Click},
  };
  for (const ButtonDescription& description : buttons) {
    forms::TButton& button = this->*description.button;
    button.SetBounds(description.left, description.top, description.width, 25);
    button.SetCaption(description.caption);
    button.SetTabOrder(description.tab_order);
    button.OnClick = {this, description.click};
  }
}

TForm2::~TForm2() = default;

void TForm2::ShowFindings(sheaf::CheckReport report) {
  report_ = std::move(report);
  List(std::nullopt);
  ShowModal();
}

void TForm2::List(std::optional<sheaf::FirmwareReport> firmware) {
  // The text first, as it names the report and the firmware the rows are drawn from.
  text_.reset();
  firmware_ = std::move(firmware);
  text_ = std::make_unique<sheaf::FindingText>(sheaf::WindowReportWords(), report_, Firmware());
  records_ = sheaf::FindingRecords(report_, Firmware());
  pairs_ = sheaf::PairsOf(report_, Firmware());
  // records_ comes back in the order FindingRecords gives, so the earlier sort is forgotten and
  // the next column click sorts ascending.
  sorted_by_.reset();
  descending_ = false;
  sheaf::LineList summary;
  summary.Add(sheaf::words::FindingsSummary(report_, Firmware()));
  Memo1.SetLines(std::move(summary));
  // The count is one more than the number of pairs, to leave room for the all-findings row, and
  // selecting that row makes ShowChosen list every record.
  ListView1.SetItemCount(pairs_.size() + 1);
  ListView1.Select(0);
  ShowChosen();
}

void TForm2::ShowChosen() {
  const std::vector<forms::TListView::Run> chosen = ListView1.Selected();
  // With nothing selected, the all-findings row is taken. Otherwise shown_ collects the records_
  // indexes of findings with the same patches: if records 0 and 3 belong to the chosen pair,
  // shown_ is {0, 3} and the lower list gets two rows.
  const size_t row = chosen.empty() ? 0 : chosen.front().first;
  shown_.clear();
  shown_all_ = row == 0;
  if (!shown_all_) {
    const sheaf::PatchPair& pair = pairs_[row - 1];
    for (size_t i = 0; i < records_.size(); ++i) {
      const std::optional<sheaf::PatchPair> of = sheaf::PairOf(report_, Firmware(), records_[i]);
      if (of && of->SamePatches(pair)) shown_.push_back(static_cast<uint32_t>(i));
    }
  }
  ListView2.SetItemCount(shown_all_ ? records_.size() : shown_.size());
}

void TForm2::ListView1SelectItem(forms::TObject*) {
  // A selection made before the first List has no report to filter, so it is ignored.
  if (text_) ShowChosen();
}

void TForm2::ListView2ColumnClick(forms::TObject*, int column) {
  // A second click on the same column sorts the other way.
  descending_ = sorted_by_ == column && !descending_;
  // Clicking column 1 twice sorts it ascending, then descending; a third click, or a click on
  // another column, goes back to ascending.
  sorted_by_ = column;
  // Only the clicked column's slots vary, so the tuple orders by that column alone. Column 3 puts
  // findings without a range first, then orders by first and last.
  const auto key = [this, column](sheaf::FindingRef ref) {
    const sheaf::FindingFacts f = sheaf::FactsOf(report_, Firmware(), ref);
    return std::make_tuple(column == 0 ? ref.kind : 0, column == 1 ? f.at : sheaf::PatchLineRef{},
                           column == 2 ? f.other : std::nullopt, column == 3 && f.has_range,
                           column == 3 ? f.first : 0, column == 3 ? f.last : 0,
                           column == 4 ? f.expected : std::string_view(),
                           column == 4 ? f.found : std::string_view());
  };
  // The stable sort keeps findings that tie in this column in the order the previous sort left
  // them.
  std::stable_sort(records_.begin(), records_.end(),
                   [this, &key](sheaf::FindingRef a, sheaf::FindingRef b) {
                     return descending_ ? key(b) < key(a) : key(a) < key(b);
                   });
  // shown_ holds positions in records_, which the sort has just moved, so the chosen pair's rows
  // are collected again.
  ShowChosen();
}

void TForm2::Button1Click(forms::TObject*) {
  const std::string file = forms::SelectFile(sheaf::words::kChooseFirmware);
  if (!file.empty()) Edit1.SetText(file);
}

void TForm2::Button2Click(forms::TObject*) {
  const std::string path = Edit1.Text();
  if (path.empty()) {
    forms::MessageDlg(sheaf::words::kNoFirmwareChosen, forms::TMsgDlgType::kWarning);
    return;
  }
  const std::string base_text = Edit2.Text();
  const std::optional<uint32_t> base = sheaf::ParseFirmwareBase(base_text);
  if (!base) {
    forms::MessageDlg(std::string(sheaf::words::kBadBase) + sheaf::ShownUtf8(base_text),
                      forms::TMsgDlgType::kError);
    return;
  }
  struct Compared {
    std::optional<sheaf::FirmwareReport> firmware;
    std::optional<sheaf::IoFailure> failure;
  };
  // The result is shared by the three steps of the work, so it lives until the last of them has
  // run.
  auto compared = std::make_shared<Compared>();
  work_.Run(
      [this, compared, dump = sheaf::FirmwareDump{path, *base}](std::stop_token stop) {
        sheaf::ProgressPace pace;
        const auto shown = [this, &pace](const sheaf::FirmwareProgress& progress) {
          // Progress is queued as often as pace allows, and always once read reaches most, so the
          // label ends on the full figure.
          if (!pace.Due() && progress.read < progress.most) return;
          Queue([this, progress] {
            Label3.SetCaption(sheaf::words::FirmwareProgressText(progress));
          });
        };
        // A read failure is caught and held, so the ending step can show it rather than letting it
        // leave the work's thread.
        try {
          compared->firmware = sheaf::CompareFirmware(report_, disk_, dump, stop, shown);
        } catch (const sheaf::IoFailure& failure) {
          compared->failure = failure;
        }
      },
      [this, compared] {
        // Only a comparison that returned a report replaces the lists.
        if (compared->firmware) List(std::move(compared->firmware));
      },
      [compared](forms::OffThreadWork::Ending&) {
        if (compared->failure) {
          forms::MessageDlg(
              sheaf::words::FailureAt(sheaf::words::kFirmwareUnreadable, *compared->failure),
              forms::TMsgDlgType::kError);
        }
      });
}

void TForm2::Button3Click(forms::TObject*) { Close(); }

// While a comparison runs, the work is told to stop and this close is refused.
void TForm2::FormCloseQuery(forms::TObject*, bool& can_close) {
  if (!work_.Busy()) return;
  work_.Stop(true);
  can_close = false;
}

// Esc stops running work, and closes the window only when nothing runs.
void TForm2::FormEscape(forms::TObject*) {
  if (work_.Busy()) {
    work_.Stop(false);
  } else {
    Close();
  }
}

// The lists and the close button stay usable while work runs.
void TForm2::SetCommandsEnabled(bool enabled) {
  forms::TControl* const commands[] = {&Edit1, &Button1, &Edit2, &Button2};
  for (forms::TControl* command : commands) command->SetEnabled(enabled);
}
