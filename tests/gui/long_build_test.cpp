// A build runs off the window's thread, and so does a check of the path box's folder: the
// window answers meanwhile, shows how far the work has gone, takes no other command, and
// "Выход", the close button and Esc stop it with nothing written; once the build's end has
// reached the window, they lose nothing of it. The same on every backend.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "faulty_disk.h"
#include "merge/folders.h"
#include "merged_bytes.h"
#include "window_fixture.h"
#include "words/words.h"

namespace sheaf::test_support {
namespace {

using namespace std::chrono_literals;

const char kEarlier[] = "0001: 00 01\r\n";
// More patches than the build reads ahead in one batch, so that copies are staged while later
// patches are still being read.
constexpr int kPatches = 300;
const std::string kMergedName = "VadaZidid (" + std::to_string(kPatches) + ").vkp";

std::string PatchName(int i) {
  std::string name = std::to_string(i);
  name.insert(0, 3 - name.size(), '0');
  name.insert(0, 1, 'p');
  return name + ".vkp";
}

class LongBuildTest : public WindowTest {
 protected:
  LongBuildTest() : faulty_(disk_) {
    // Apart from each other, so that no findings window opens after the build.
    for (int i = 0; i < kPatches; ++i) {
      tree_.Write("prog/Patches/" + PatchName(i), std::to_string(1000 + i) + ": 00 01\r\n");
    }
    // What an earlier build of as many patches merged.
    tree_.Write("prog/" + kMergedName, kEarlier);
  }
  ~LongBuildTest() override {
    // Never left holding the build's thread, whatever failed.
    gate_.Open();
    AwaitIdle();
  }

  // The build stops before it reads the last patch, a tenth of a second after it began, so
  // that the copies staged meanwhile are shown.
  void HoldBuildAtLastPatch() {
    faulty_.Before(Op::kReadFile, PatchName(5), [] { std::this_thread::sleep_for(110ms); });
    faulty_.Before(Op::kReadFile, PatchName(kPatches - 1), [this] { gate_.Wait(); });
  }

  void ExpectNothingWritten() {
    EXPECT_EQ(tree_.Read("prog/" + kMergedName), kEarlier);
    EXPECT_EQ(tree_.Names("prog/Temp"), std::vector<std::string>{});
    EXPECT_EQ(tree_.Names("prog"),
              (std::vector<std::string>{"Patches", "Temp", "Temp.lock", kMergedName}));
  }

  FaultyDisk faulty_;
  Gate gate_;
};

TEST_F(LongBuildTest, WindowAnswersAndShowsProgressWithOnlyExitTakingInput) {
  HoldBuildAtLastPatch();
  TForm1& form = Open(faulty_);

  probe::Click(form.Button1);
  ASSERT_TRUE(probe::RunLoopUntil([&] { return gate_.Reached(); })) << Text(form.Label2);
  // Drawn from the window's thread while the build's is held: the window answers.
  const std::string staged = std::to_string(kPatches) + ", скопировано ";
  EXPECT_TRUE(probe::RunLoopUntil([&] { return Text(form.Label2).starts_with(staged); }))
      << Text(form.Label2);
  EXPECT_EQ(Text(form.Label1), words::kFound);
  EXPECT_TRUE(form.Busy());
  EXPECT_TRUE(probe::WaitCursorShown());
  for (const forms::TControl* command : std::vector<const forms::TControl*>{
           &form.Button1, &form.Button6, &form.Button2, &form.Button4, &form.Button5, &form.Button7,
           &form.Button8, &form.Edit1}) {
    EXPECT_FALSE(probe::IsEnabled(*command)) << Text(*command);
  }
  EXPECT_TRUE(probe::IsEnabled(form.Button3));
  EXPECT_TRUE(probe::IsEnabled(form.Memo2));

  gate_.Open();
  AwaitIdle();
  EXPECT_FALSE(probe::WaitCursorShown());
  EXPECT_TRUE(probe::IsEnabled(form.Button1));
  EXPECT_TRUE(probe::IsEnabled(form.Edit1));
  EXPECT_EQ(Text(form.Label2), std::to_string(kPatches));
  EXPECT_EQ(LinesOf(form.Memo1).size(), size_t{kPatches});
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_NE(tree_.Read("prog/" + kMergedName), kEarlier);
}

// After the last copy the progress shows it, then that the merged file is written: the build's
// thread held as the file is opened, then as its lines first go to disk.
TEST_F(LongBuildTest, ShowsTheLastCopyThenThatTheMergedFileIsWritten) {
  Gate opened;
  Gate writing;
  faulty_.Before(Op::kReadFile, PatchName(5), [] { std::this_thread::sleep_for(110ms); });
  // The merged file is written through a file of a name of its own beside it.
  const std::string part = kMergedName + ".";
  faulty_.Before(Op::kOpenCreate, part, [&opened] { opened.Wait(); });
  faulty_.Before(Op::kWrite, part, [&writing] { writing.Wait(); });
  TForm1& form = Open(faulty_);

  probe::Click(form.Button1);
  ASSERT_TRUE(probe::RunLoopUntil([&] { return opened.Reached(); }));
  const std::string last = std::to_string(kPatches) + ", скопировано " + std::to_string(kPatches);
  EXPECT_TRUE(probe::RunLoopUntil([&] { return Text(form.Label2) == last; })) << Text(form.Label2);
  opened.Open();
  ASSERT_TRUE(probe::RunLoopUntil([&] { return writing.Reached(); }));
  EXPECT_TRUE(probe::RunLoopUntil([&] { return Text(form.Label1) == words::kWritingMerged; }))
      << Text(form.Label1);
  EXPECT_EQ(Text(form.Label2), "");
  EXPECT_TRUE(form.Busy());
  EXPECT_FALSE(probe::IsEnabled(form.Button1));
  EXPECT_TRUE(probe::IsEnabled(form.Button3));
  writing.Open();
  AwaitIdle();

  EXPECT_EQ(Text(form.Label1), words::kFound);
  EXPECT_EQ(Text(form.Label2), std::to_string(kPatches));
  EXPECT_EQ(Boxes().size(), 1u);
}

// A click on "Выход" that waits in the window's queue while its thread fills the lists is taken
// before the build's box: the program ends, with the merged file in place and no box shown.
TEST_F(LongBuildTest, ExitWhileTheListsFillEndsTheProgramWithTheMergedFile) {
  TForm1& form = Open(faulty_);
  // Queued again until the lists are filled, so that it waits behind the build's end as a click
  // does that comes while the window's thread fills them.
  std::function<void()> exit_once_filled = [&] {
    if (LinesOf(form.Memo1).size() < size_t{kPatches}) {
      form.Queue(exit_once_filled);
      return;
    }
    probe::Click(form.Button3);
  };

  const int status = probe::RunLoopDoing([&] {
    probe::Click(form.Button1);
    form.Queue(exit_once_filled);
  });

  EXPECT_EQ(status, 0);
  EXPECT_FALSE(form.Busy());
  EXPECT_FALSE(probe::IsVisible(form));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_NE(tree_.Read("prog/" + kMergedName), kEarlier);
  EXPECT_EQ(tree_.Names("prog/Temp"), std::vector<std::string>{});
}

// Esc stops the build and leaves the window as it was before it, waiting for a command.
TEST_F(LongBuildTest, EscStopsTheBuildAndTheWindowGoesOn) {
  TForm1& form = Open(faulty_);
  // An earlier build of the path box's folder, whose lists and count stay shown.
  tree_.Write("src/x.vkp", "0002: 00 01\r\n");
  form.Edit1.SetText(tree_.Path("src"));
  Click(form.Button6);
  ASSERT_EQ(Text(form.Label2), "1");
  boxes_.clear();
  const std::string earlier = tree_.Read("prog/VadaZidid (1).vkp");
  HoldBuildAtLastPatch();

  probe::Click(form.Button1);
  ASSERT_TRUE(probe::RunLoopUntil([&] { return gate_.Reached(); }));
  probe::PressEscape(form);
  gate_.Open();
  AwaitIdle();

  EXPECT_TRUE(probe::IsVisible(form));
  EXPECT_TRUE(probe::IsEnabled(form.Button1));
  EXPECT_EQ(Text(form.Label1), words::kFound);
  EXPECT_EQ(Text(form.Label2), "1");
  EXPECT_EQ(LinesOf(form.Memo1), std::vector<std::string>{"x.vkp"});
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(tree_.Read("prog/VadaZidid (1).vkp"), earlier);
  EXPECT_EQ(tree_.Read("prog/" + kMergedName), kEarlier);
  EXPECT_EQ(tree_.Names("prog/Temp"), std::vector<std::string>{});
}

// A check of the path box's folder, before any build, runs off the window's thread as a build
// does, and Esc stops it too.
TEST_F(LongBuildTest, CheckShowsProgressAndEscStopsIt) {
  HoldBuildAtLastPatch();
  TForm1& form = Open(faulty_);
  form.Edit1.SetText(tree_.Path("prog/Patches"));

  probe::Click(form.Button8);
  ASSERT_TRUE(probe::RunLoopUntil([&] { return gate_.Reached(); }));
  const std::string read = std::to_string(kPatches) + ", прочитано ";
  EXPECT_TRUE(probe::RunLoopUntil([&] { return Text(form.Label2).starts_with(read); }))
      << Text(form.Label2);
  EXPECT_FALSE(probe::IsEnabled(form.Button8));
  EXPECT_TRUE(probe::WaitCursorShown());
  probe::PressEscape(form);
  gate_.Open();
  AwaitIdle();

  EXPECT_EQ(form.Findings(), nullptr);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Text(form.Label2), "");
  EXPECT_TRUE(probe::IsEnabled(form.Button8));
  EXPECT_FALSE(probe::WaitCursorShown());
}

// "Выход" and the close button, while a build stages its copies and while it waits for another
// build of the program folder: the build stops, and then the program ends.
struct StopCase {
  const char* name;
  bool waiting_for_lock;
  bool close_button;
};

const StopCase kStopCases[] = {
    {"ExitWhileStaging", false, false},
    {"CloseButtonWhileStaging", false, true},
    {"ExitWhileWaiting", true, false},
    {"CloseButtonWhileWaiting", true, true},
};

class StopTest : public LongBuildTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, StopsTheBuildWithNothingWrittenAndEndsTheProgram) {
  const StopCase& c = GetParam();
  std::unique_ptr<Lock> other_build;
  if (c.waiting_for_lock) {
    ASSERT_EQ(disk_.LockFile(BuildLockFile(folders_.program), false, other_build), IoError::kNone);
  } else {
    HoldBuildAtLastPatch();
  }
  TForm1& form = Open(faulty_);

  probe::Click(form.Button1);
  if (c.waiting_for_lock) {
    ASSERT_TRUE(probe::RunLoopUntil([&] { return Text(form.Label1) == words::kWaitingForBuild; }))
        << Text(form.Label1);
    EXPECT_FALSE(probe::IsEnabled(form.Button1));
  } else {
    ASSERT_TRUE(probe::RunLoopUntil([&] { return gate_.Reached(); }));
  }
  const int status = probe::RunLoopDoing([&] {
    if (c.close_button) {
      probe::CloseButton(form);
    } else {
      probe::Click(form.Button3);
    }
    gate_.Open();
  });

  EXPECT_EQ(status, 0);
  EXPECT_FALSE(form.Busy());
  EXPECT_FALSE(probe::IsVisible(form));
  EXPECT_TRUE(Boxes().empty());
  ExpectNothingWritten();
}

INSTANTIATE_TEST_SUITE_P(Window, StopTest, ::testing::ValuesIn(kStopCases), CaseName());

// Esc and "Выход" once a build's end has reached the window: while the boxes take its lines, in
// several pieces of text, or while the check of what it merged runs beside them.
struct ShownStopCase {
  const char* name;
  bool exit;  // else Esc
};

const ShownStopCase kShownStopCases[] = {{"Escape", false}, {"Exit", true}};

class ShownStopTest : public WindowTest, public ::testing::WithParamInterface<ShownStopCase> {
 protected:
  static constexpr int kLargePatches = 30;
  static constexpr int kLinesEach = 700;
  static constexpr int kWideBytes = 256 * 1024;

  // Patches of 700 lines of 32 bytes, each at addresses of its own so that no findings window
  // opens: 2.1 MB, which the lower box takes in three pieces. Every fourth patch also writes
  // 256 KiB in one line, which costs the check all its bytes but the box only the 4,096 it shows
  // on Qt, so that there the check mostly outlasts the boxes; the system's edit box takes
  // longer than the check.
  ShownStopTest() {
    for (int i = 0; i < kLargePatches; ++i) {
      char line[128];
      std::snprintf(line, sizeof line, "+%08X", 0xA0000000u + static_cast<unsigned>(i) * 0x10000u);
      std::vector<std::string> lines = {line};
      for (int j = 0; j < kLinesEach; ++j) {
        std::snprintf(line, sizeof line, "%04X:", j * 32);
        lines.emplace_back(line);
        for (int b = 0; b < 32; ++b) lines.back() += " 5A";
      }
      if (i % 4 == 0) {
        lines.emplace_back("F000:");
        for (int b = 0; b < kWideBytes; ++b) lines.back() += " 5A";
      }
      std::string text;
      for (const std::string& each : lines) text += each + "\r\n";
      tree_.Write("prog/Patches/" + PatchName(i), text);
      body_.insert(body_.end(), lines.begin(), lines.end());
      // The copy's marker after the patch's last line end.
      body_.insert(body_.end(), {"", "+0"});
    }
  }

  std::vector<std::string> body_;  // of the merged file, as the lower box shows it
};

TEST_P(ShownStopTest, LosesNothingOfTheBuild) {
  const ShownStopCase& c = GetParam();
  TForm1& form = Open();
  bool stopped = false;
  // Queued again until the build's end has reached the window, then taken while the window's
  // thread shows the lists, or between their pieces, or while the check outlasts them.
  std::function<void()> stop_once_shown = [&] {
    if (Text(form.Label1) != words::kShowingLists) {
      form.Queue(stop_once_shown);
      return;
    }
    stopped = true;
    if (c.exit) {
      probe::Click(form.Button3);
    } else {
      probe::PressEscape(form);
    }
  };
  const auto start = [&] {
    probe::Click(form.Button1);
    form.Queue(stop_once_shown);
  };

  if (c.exit) {
    EXPECT_EQ(probe::RunLoopDoing(start), 0);
    EXPECT_FALSE(probe::IsVisible(form));
    EXPECT_TRUE(Boxes().empty());
  } else {
    start();
    ASSERT_TRUE(probe::RunLoopUntil([&] { return stopped && !form.Busy(); }));
    EXPECT_TRUE(probe::IsVisible(form));
    EXPECT_TRUE(probe::IsEnabled(form.Button1));
    EXPECT_EQ(Text(form.Label2), std::to_string(kLargePatches));
    EXPECT_EQ(LinesOf(form.Memo1).size(), size_t{kLargePatches});
    EXPECT_EQ(LinesOf(form.Memo2), body_);
    // The merge's box, whether the check was stopped or had ended; never a failure.
    EXPECT_EQ(Boxes(), std::vector<forms::BoxRequest>{kMergedBox});
  }
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(form.Busy());
  EXPECT_EQ(tree_.Read("prog/VadaZidid (" + std::to_string(kLargePatches) + ").vkp"),
            MergedBytes(kLargePatches, body_));
  EXPECT_EQ(tree_.Names("prog/Temp"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Window, ShownStopTest, ::testing::ValuesIn(kShownStopCases), CaseName());

}  // namespace
}  // namespace sheaf::test_support
