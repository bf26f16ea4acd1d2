// Keys through the program's message loop: Tab and Shift+Tab walk the controls, Enter and Space
// press the focused button.
#include <vector>

#include "dialog.h"
#include "gui/forms/win32/peer.h"
#include "window_fixture.h"

namespace sheaf::test_support {
namespace {

TEST_F(WindowTest, TabAndShiftTabWalkTheControlsInTheirOrder) {
  TForm1& form = Open();
  const std::vector<const forms::TControl*> order = {
      &form.Memo1,   &form.Memo2,   &form.Button1, &form.Button2, &form.Button3, &form.Edit1,
      &form.Button4, &form.Button5, &form.Button7, &form.Button6, &form.Button8};
  SetFocus(forms::HandleOf(form.Memo1));
  for (size_t step = 1; step <= order.size(); ++step) {
    Press(VK_TAB);
    EXPECT_EQ(GetFocus(), forms::HandleOf(*order[step % order.size()])) << "Tab " << step;
  }
  for (size_t step = 1; step <= order.size(); ++step) {
    Press(VK_TAB, true);
    EXPECT_EQ(GetFocus(), forms::HandleOf(*order[(order.size() - step) % order.size()]))
        << "Shift+Tab " << step;
  }
  // Tab moves on from a memo: it types nothing there.
  EXPECT_EQ(form.Memo1.LineCount(), 0u);
  EXPECT_EQ(form.Memo2.LineCount(), 0u);
}

TEST_F(WindowTest, EnterAndSpacePressTheFocusedButton) {
  TForm1& form = Open();
  boxes_.clear();
  for (UINT key : {VK_RETURN, VK_SPACE}) {
    SetFocus(forms::HandleOf(form.Button2));
    Press(key);
  }
  EXPECT_EQ(Boxes().size(), 2u);
  for (const forms::BoxRequest& box : Boxes()) EXPECT_EQ(box.title, "Sheafwright v2.0");
}

}  // namespace
}  // namespace sheaf::test_support
