#include "gui/Unit2.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/display_text.h"
#include "disk/io_failure.h"
#include "gui/forms/application.h"
#include "gui/forms/dialogs.h"
#include "merge/progress.h"
#include "words/check_report.h"
#include "words/words.h"

TForm2::TForm2(forms::TForm& owner, sheaf::Disk& disk)
    : forms::TForm(&owner), disk_(disk), work_(*this, [this](bool busy) {
        SetCommandsEnabled(!busy);
        if (!busy) Label3.SetCaption("");
      }) {
  SetCaption(sheaf::texts::kFindingsTitle);
  OnCloseQuery = {this, &TForm2::FormCloseQuery};
  OnEscape = {this, &TForm2::FormEscape};
  SetClientSize(620, 420);
  SetPosition(forms::TPosition::kOwnerFormCenter);
  SetFont("MS Sans Serif", 8);

  Memo1.SetBounds(8, 8, 604, 336);
  Memo1.SetReadOnly(true);
  Memo1.SetTabOrder(0);
  Label1.SetCaption(sheaf::texts::kFirmwareLabel);
  Label1.SetPlace(8, 358);
  Edit1.SetBounds(80, 354, 493, 21);
  Edit1.SetTabOrder(1);
  Label2.SetCaption(sheaf::texts::kBaseLabel);
  Label2.SetPlace(8, 390);
  Edit2.SetBounds(80, 386, 97, 21);
  Edit2.SetText("0");
  Edit2.SetTabOrder(3);
  Label3.SetPlace(267, 390);

  struct ButtonDescription {
    forms::TButton TForm2::*button;
    int left, top, width;
    std::string_view caption;
    int tab_order;
    void (TForm2::*click)(forms::TObject*);
  };
  const ButtonDescription buttons[] = {
      {&TForm2::Button1, 577, 352, 35, sheaf::texts::kBrowseButton, 2, &TForm2::Button1Click},
      {&TForm2::Button2, 184, 384, 75, sheaf::texts::kCompareButton, 4, &TForm2::Button2Click},
      {&TForm2::Button3, 537, 384, 75, sheaf::texts::kCloseButton, 5, &TForm2::Button3Click},
  };
  for (const ButtonDescription& description : buttons) {
    forms::TButton& button = this->*description.button;
    button.SetBounds(description.left, description.top, description.width, 25);
    button.SetCaption(description.caption);
    button.SetTabOrder(description.tab_order);
    button.OnClick = {this, description.click};
  }
}

void TForm2::ShowFindings(sheaf::CheckReport report) {
  report_ = std::move(report);
  List(nullptr);
  ShowModal();
}

void TForm2::List(const sheaf::FirmwareReport* firmware) {
  sheaf::LineList lines;
  sheaf::WriteCheckReport(
      [&lines](std::string_view text) {
        // The report comes in whole lines, each ending with LF.
        while (!text.empty()) {
          const size_t end = std::min(text.find('\n'), text.size());
          lines.Add(text.substr(0, end));
          text.remove_prefix(std::min(end + 1, text.size()));
        }
      },
      sheaf::WindowReportWords(), report_, firmware);
  Memo1.SetLines(std::move(lines));
}

void TForm2::Button1Click(forms::TObject*) {
  const std::string file = forms::SelectFile(sheaf::texts::kChooseFirmware);
  if (!file.empty()) Edit1.SetText(file);
}

void TForm2::Button2Click(forms::TObject*) {
  const std::string path = Edit1.Text();
  if (path.empty()) {
    forms::MessageDlg(sheaf::texts::kNoFirmwareChosen, forms::TMsgDlgType::kWarning);
    return;
  }
  const std::string base_text = Edit2.Text();
  const std::optional<uint32_t> base = sheaf::ParseFirmwareBase(base_text);
  if (!base) {
    forms::MessageDlg(std::string(sheaf::texts::kBadBase) + sheaf::ShownUtf8(base_text),
                      forms::TMsgDlgType::kError);
    return;
  }
  struct Compared {
    std::optional<sheaf::FirmwareReport> firmware;
    std::optional<sheaf::IoFailure> failure;
  };
  auto compared = std::make_shared<Compared>();
  work_.Run(
      [this, compared, dump = sheaf::FirmwareDump{path, *base}](std::stop_token stop) {
        sheaf::ProgressPace pace;
        const auto shown = [this, &pace](const sheaf::FirmwareProgress& progress) {
          if (!pace.Due() && progress.read < progress.most) return;
          Queue([this, progress] {
            Label3.SetCaption(sheaf::texts::FirmwareProgressText(progress));
          });
        };
        try {
          compared->firmware = sheaf::CompareFirmware(report_, disk_, dump, stop, shown);
        } catch (const sheaf::IoFailure& failure) {
          compared->failure = failure;
        }
      },
      [this, compared] {
        if (compared->firmware) List(&*compared->firmware);
      },
      [compared](forms::OffThreadWork::Ending&) {
        if (compared->failure) {
          forms::MessageDlg(
              sheaf::texts::FailureAt(sheaf::texts::kFirmwareUnreadable, *compared->failure),
              forms::TMsgDlgType::kError);
        }
      });
}

void TForm2::Button3Click(forms::TObject*) { Close(); }

void TForm2::FormCloseQuery(forms::TObject*, bool& can_close) {
  if (!work_.Busy()) return;
  work_.Stop(true);
  can_close = false;
}

void TForm2::FormEscape(forms::TObject*) {
  if (work_.Busy()) {
    work_.Stop(false);
  } else {
    Close();
  }
}

void TForm2::SetCommandsEnabled(bool enabled) {
  forms::TControl* const commands[] = {&Edit1, &Button1, &Edit2, &Button2};
  for (forms::TControl* command : commands) command->SetEnabled(enabled);
}
