#include "window_fixture.h"

#include <unistd.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "forms/application.h"

namespace sheaf::testing {

WindowTest::WindowTest() : disk_(tree_.Folder("prog")) {
  tree_.MakeDir("prog");
  tree_.MakeDir("start");
  if (::chdir(tree_.Path("start").c_str()) != 0) ADD_FAILURE() << "cannot enter start/";
  shown_before_ = forms::SetMessageBoxFunction([this](const forms::BoxRequest& box) {
    boxes_.push_back({box, form_ ? static_cast<int>(Shown(form_->Memo1).size()) : -1});
  });
}

WindowTest::~WindowTest() {
  form_.reset();
  forms::SetMessageBoxFunction(shown_before_);
}

TForm1& WindowTest::Open(Disk& disk) {
  form_ = forms::CreateForm<TForm1>(disk);
  form_->Show();
  forms::WidgetOf(*form_)->activateWindow();
  // The platform activates it in its own time.
  QApplication::processEvents();
  return *form_;
}

void WindowTest::Click(forms::TButton& button) {
  qobject_cast<QPushButton*>(forms::WidgetOf(button))->click();
}

std::vector<forms::BoxRequest> WindowTest::Boxes() const {
  std::vector<forms::BoxRequest> boxes;
  for (const ShownBox& shown : boxes_) boxes.push_back(shown.box);
  return boxes;
}

std::string WindowTest::Text(const forms::TControl& control) {
  QWidget* widget = forms::WidgetOf(control);
  if (auto* button = qobject_cast<QPushButton*>(widget)) return button->text().toStdString();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
  return qobject_cast<QLineEdit*>(widget)->text().toStdString();
}

std::vector<std::string> WindowTest::Shown(const forms::TMemo& memo) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < memo.LineCount(); ++i) lines.push_back(memo.Line(i));
  return lines;
}

}  // namespace sheaf::testing
