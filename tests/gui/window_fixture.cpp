/*
 * Implements the window fixture. The constructor makes prog/ and start/, enters start/, and
 * installs a message-box recorder that stores each box with Memo1's line count at that moment. The
 * destructor cancels pending probe callbacks, destroys the form, then restores the previous box
 * function. Open creates, shows and settles the form. Click and AwaitIdle turn the message loop
 * until neither the form nor its findings window is busy.
 */
#include "window_fixture.h"

#include <filesystem>
#include <system_error>

#include "gui/forms/application.h"

namespace sheaf::test_support {

namespace {

std::filesystem::path PathOf(const std::string& utf8) {
  // Going through u8string makes the path read the bytes as UTF-8, not as the local code page.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

WindowTest::WindowTest() : folders_{.program = tree_.Folder("prog")} {
  tree_.MakeDir("prog");
  tree_.MakeDir("start");
  std::error_code failed;
  std::filesystem::current_path(PathOf(tree_.Path("start")), failed);
  if (failed) ADD_FAILURE() << "cannot enter start/";
  shown_before_ = forms::SetMessageBoxFunction([this](const forms::BoxRequest& box) {
    boxes_.push_back({box, form_ ? static_cast<int>(LinesOf(form_->Memo1).size()) : -1});
  });
}

WindowTest::~WindowTest() {
  // Pending Later callbacks hold the form by reference, so they are cancelled before form_ is
  // released.
  probe::CancelLater();
  form_.reset();
  forms::SetMessageBoxFunction(shown_before_);
}

TForm1& WindowTest::Open(Disk& disk, const ProgramFolders& folders) {
  form_ = forms::CreateForm<TForm1>(disk, folders);
  form_->Show();
  probe::Settle(*form_);
  return *form_;
}

void WindowTest::Click(forms::TButton& button) {
  probe::Click(button);
  AwaitIdle();
}

void WindowTest::AwaitIdle() {
  if (form_ == nullptr) return;
  EXPECT_TRUE(probe::RunLoopUntil([this] {
    return !form_->Busy() && (form_->Findings() == nullptr || !form_->Findings()->Busy());
  })) << "the work never ended";
}

void WindowTest::WhenFindingsOpen(TForm1& form, std::function<void(TForm2&)> action) {
  probe::Later([&form, action] {
    TForm2* findings = form.Findings();
    if (findings == nullptr || !probe::IsVisible(*findings)) {
      // While the findings window is absent or hidden, this reschedules itself, retrying on each
      // later turn of the loop.
      WhenFindingsOpen(form, action);
      return;
    }
    action(*findings);
  });
}

std::vector<forms::BoxRequest> WindowTest::Boxes() const {
  std::vector<forms::BoxRequest> boxes;
  for (const ShownBox& shown : boxes_) boxes.push_back(shown.box);
  return boxes;
}

std::vector<std::string> WindowTest::LinesOf(const forms::TMemo& memo) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < memo.LineCount(); ++i) lines.push_back(memo.Line(i));
  return lines;
}

}  // namespace sheaf::test_support
