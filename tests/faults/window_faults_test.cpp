// Every file-system operation of "Сохр. путь" and of the window's creation fails once.

#include <filesystem>
#include <optional>

#include "fault_codes.h"
#include "faulty_disk.h"
#include "window_fixture.h"

namespace sheaf::test_support {
namespace {

const std::string kEarlier = "/earlier saved\r\n";
const forms::BoxRequest kSavedBox = {forms::BoxIcon::kInformation, "Information",
                                     "Путь был успешно сохранен"};

forms::BoxRequest FailureBox(const std::string& text) {
  return {forms::BoxIcon::kError, "Sheafwright v2.0", text};
}

// A file in place whose folder could not be flushed: `folder` and the failure's words.
forms::BoxRequest NotConfirmedBox(const std::string& folder, const std::string& text) {
  return {
      forms::BoxIcon::kWarning, "Warning",
      "Файл записан, но не удалось подтвердить его сохранение на диске: " + folder + ": " + text};
}

std::string OpOf(const std::string& entry) { return entry.substr(0, entry.find(' ')); }

TEST_F(WindowTest, AFailedSaveAtAnyStepKeepsTheEarlierFile) {
  tree_.Write("start/root.sf", kEarlier);
  FaultyDisk faulty(disk_);
  TForm1& form = Open(faulty);
  const int before = faulty.operations();
  form.Edit1.SetText("/later");
  Click(form.Button5);
  const int steps = faulty.operations() - before;
  ASSERT_GE(steps, 3);
  RecordProperty("fault_points", steps * static_cast<int>(kFaultCodes.size()));
  tree_.Write("start/root.sf", kEarlier);

  const std::vector<std::string> ops(faulty.log().begin() + before, faulty.log().end());
  for (int k = 1; k <= steps; ++k) {
    // Flushing the folder comes after the rename: the new file is whole, but not yet known to
    // outlive a power cut; the save is told, then that.
    const bool in_place = OpOf(ops[k - 1]) == "SyncFolder";
    const std::string folder = tree_.Folder("start");
    for (const auto& [code, text] : kFaultCodes) {
      SCOPED_TRACE(ops[k - 1] + " failing with " + std::to_string(static_cast<int>(code)));
      boxes_.clear();
      faulty.FailNth(k, code);
      Click(form.Button5);
      const std::vector<forms::BoxRequest> expected =
          in_place ? std::vector<forms::BoxRequest>{kSavedBox, NotConfirmedBox(folder, text)}
                   : std::vector<forms::BoxRequest>{
                         FailureBox(tree_.Path("start/root.sf") + ": " + text)};
      EXPECT_EQ(Boxes(), expected);
      EXPECT_EQ(tree_.Read("start/root.sf"), in_place ? "/later\r\n" : kEarlier);
      EXPECT_EQ(tree_.Names("start"), std::vector<std::string>{"root.sf"});
      tree_.Write("start/root.sf", kEarlier);
    }
  }
}

// The window's creation, with "root.sf" missing or holding a path.
class CreationFaultsTest : public WindowTest,
                           public ::testing::WithParamInterface<std::optional<std::string>> {};

TEST_P(CreationFaultsTest, TheWindowOpensAfterAFailureAtAnyStep) {
  const std::optional<std::string>& saved = GetParam();
  const auto lay = [&] {
    for (const std::string& name : tree_.Names("start")) {
      std::filesystem::remove(tree_.Path("start/" + name));
    }
    if (saved) tree_.Write("start/root.sf", *saved);
  };
  lay();
  std::vector<std::string> log;
  {
    FaultyDisk counting(disk_);
    Open(counting);
    form_.reset();
    log = counting.log();
  }
  ASSERT_GE(log.size(), 3u);
  // What a failure of the window's own file is named by.
  const std::string saved_file = tree_.Path("start/root.sf");
  RecordProperty("fault_points", static_cast<int>(log.size() * kFaultCodes.size()));

  for (size_t k = 1; k <= log.size(); ++k) {
    const std::string op = OpOf(log[k - 1]);
    for (const auto& [code, text] : kFaultCodes) {
      SCOPED_TRACE(log[k - 1] + " failing with " + std::to_string(static_cast<int>(code)));
      lay();
      boxes_.clear();
      FaultyDisk faulty(disk_);
      faulty.FailNth(static_cast<int>(k), code);
      TForm1& form = Open(faulty);

      EXPECT_TRUE(probe::IsVisible(form));
      const bool reading = op == "OpenRead" || op == "Read";
      const bool writing = op == "OpenCreate" || op == "Write" || op == "Sync" || op == "Rename" ||
                           (op == "Close" && !saved);
      if (op == "SyncFolder") {
        // The default path is in place, but the failure to make it last is told.
        EXPECT_EQ(Boxes(),
                  std::vector<forms::BoxRequest>{NotConfirmedBox(tree_.Folder("start"), text)});
        EXPECT_EQ(form.Edit1.Text(), DefaultPath());
        EXPECT_EQ(tree_.Read("start/root.sf"), DefaultPath() + "\r\n");
      } else if (writing) {
        // The default path is shown; no file, whole or partial, is left.
        EXPECT_EQ(Boxes(), std::vector<forms::BoxRequest>{FailureBox(saved_file + ": " + text)});
        EXPECT_EQ(form.Edit1.Text(), DefaultPath());
        EXPECT_EQ(tree_.Names("start"), std::vector<std::string>{});
      } else if (op == "Close") {
        // Closing the file read is checked: the path read stays in the box.
        EXPECT_EQ(Boxes(), std::vector<forms::BoxRequest>{FailureBox(saved_file + ": " + text)});
        EXPECT_EQ(form.Edit1.Text(), "/earlier saved");
        EXPECT_EQ(tree_.Read("start/root.sf"), *saved);
      } else if (reading && saved) {
        // An unreadable file is replaced by the default, silently.
        EXPECT_EQ(Boxes(), std::vector<forms::BoxRequest>{});
        EXPECT_EQ(form.Edit1.Text(), DefaultPath());
        EXPECT_EQ(tree_.Read("start/root.sf"), DefaultPath() + "\r\n");
      } else {
        // A result never looked at, or a read of a file that is not there anyway.
        EXPECT_EQ(Boxes(), std::vector<forms::BoxRequest>{});
        EXPECT_EQ(form.Edit1.Text(), saved ? "/earlier saved" : DefaultPath());
        EXPECT_EQ(tree_.Read("start/root.sf"), saved.value_or(DefaultPath() + "\r\n"));
      }
      form_.reset();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Window, CreationFaultsTest,
                         ::testing::Values(std::nullopt, std::optional<std::string>(kEarlier)),
                         [](const auto& info) { return info.param ? "Saved" : "Missing"; });

}  // namespace
}  // namespace sheaf::test_support
