/*
 * Checks how the saved folder path is read from and written to its file. The calls go through a
 * FaultyDisk over the real disk, which fails chosen operations on paths containing a given part. A
 * read takes only the first line, gives no path when the read fails, and reports a failed close
 * alongside the path it still got. A save replaces the file whole and makes the settings folder
 * where it is missing. A failed save throws an IoFailure naming the path involved, and the earlier
 * file stays.
 */
#include "merge/saved_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "faulty_disk.h"
#include "real_disk.h"
#include "temp_tree.h"

namespace sheaf {
namespace {

using test_support::FaultyDisk;
using test_support::Op;
using test_support::RealDisk;
using test_support::TempTree;

// Members are built in declaration order: disk_ wraps real_, and file_ needs both disk_ and
// settings_, so reordering these fields would use them before they exist.
class SavedPathTest : public ::testing::Test {
 protected:
  TempTree tree_;
  RealDisk real_;
  FaultyDisk disk_{real_};
  const std::string settings_ = tree_.Folder("config/sheafwright");
  const std::string file_ = SavedPathFile(disk_, settings_);
};

TEST_F(SavedPathTest, TheFirstLineIsThePathAndASaveReplacesItWhole) {
  const struct {
    std::optional<std::string> file;  // none: missing
    // Absent when the file is missing; an empty string when the file is empty.
    std::optional<std::string> read;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {"", ""},
      {"  /a b  \r\n/second\r\n", "  /a b  "},
      {"/cut\x1A/rest\r\n", "/cut"},
      {"/no line end", "/no line end"},
  };
  // settings_ comes from Folder with its trailing separator, so the file name is appended
  // directly.
  EXPECT_EQ(file_, settings_ + "root.sf");
  for (const auto& c : cases) {
    // The empty-file case shows as an empty trace label.
    SCOPED_TRACE(c.file.value_or("missing"));
    if (c.file) tree_.Write("config/sheafwright/root.sf", *c.file);
    const SavedPath saved = ReadSavedPath(disk_, file_);
    EXPECT_EQ(saved.folder, c.read);
    // Every close here succeeds, so no close failure is reported beside the path.
    EXPECT_FALSE(saved.unclosed);

    // The settings folder is made where it is missing.
    EXPECT_FALSE(WriteSavedPath(disk_, settings_, file_, "/saved path"));
    // The save ends the line with CR LF even though the reader accepts LF.
    EXPECT_EQ(tree_.Read("config/sheafwright/root.sf"), "/saved path\r\n");
    // Nothing else, such as a temporary name used while saving, is left beside the file.
    EXPECT_EQ(tree_.Names("config/sheafwright"), std::vector<std::string>{"root.sf"});
    EXPECT_EQ(ReadSavedPath(disk_, file_).folder, "/saved path");
    // Each case starts without the settings folder, so every save has to create it again.
    std::filesystem::remove_all(tree_.Path("config"));
  }
}

TEST_F(SavedPathTest, AnUnreadableFileIsNoPathAndOneThatDoesNotCloseStillGivesIt) {
  tree_.Write("config/sheafwright/root.sf", "/earlier\r\n");
  disk_.FailWhen(Op::kRead, "root.sf", IoError::kIoError);
  EXPECT_EQ(ReadSavedPath(disk_, file_).folder, std::nullopt);

  // A fresh FaultyDisk, so the read failure set on disk_ does not apply here.
  FaultyDisk not_closed(real_);
  not_closed.FailWhen(Op::kClose, "root.sf", IoError::kIoError);
  const SavedPath saved = ReadSavedPath(not_closed, file_);
  EXPECT_EQ(saved.folder, "/earlier");
  // ASSERT stops the test before unclosed is dereferenced when it is empty.
  ASSERT_TRUE(saved.unclosed);
  EXPECT_EQ(saved.unclosed->code(), IoError::kIoError);
  EXPECT_EQ(saved.unclosed->path(), file_);
}

// For a write or a rename, the failure names the saved file itself, whatever name the bytes went
// through; for making folders, it names the settings folder.
TEST_F(SavedPathTest, AFailedSaveIsRaisedNamingWhatFailedAndKeepsTheEarlierFile) {
  tree_.Write("config/sheafwright/root.sf", "/earlier\r\n");
  const struct {
    Op op;
    std::string path_part;
    std::string named;
  } cases[] = {
      {Op::kMakeDirs, "config", settings_},
      {Op::kWrite, "root.sf", file_},
      {Op::kRename, "root.sf", file_},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    FaultyDisk faulty(real_);
    faulty.FailWhen(c.op, c.path_part, IoError::kAccessDenied);
    try {
      (void)WriteSavedPath(faulty, settings_, file_, "/later");
      ADD_FAILURE() << "the save did not fail";
    } catch (const IoFailure& failure) {
      EXPECT_EQ(failure.code(), IoError::kAccessDenied);
      EXPECT_EQ(failure.path(), c.named);
    }
    EXPECT_EQ(tree_.Read("config/sheafwright/root.sf"), "/earlier\r\n");
    // A failed save leaves no extra name behind in the folder.
    EXPECT_EQ(tree_.Names("config/sheafwright"), std::vector<std::string>{"root.sf"});
  }
}

// Without a settings folder, in the folder the process runs in; where that cannot be told, the
// bare name, which the system takes from there too.
TEST_F(SavedPathTest, WithoutASettingsFolderInTheCurrentFolder) {
  // An empty settings folder puts the file in the process's current folder, given as an absolute
  // path.
  const std::filesystem::path in_current = SavedPathFile(disk_, "");
  EXPECT_EQ(in_current.filename(), "root.sf");
  EXPECT_TRUE(in_current.is_absolute()) << in_current;
  EXPECT_TRUE(
      std::filesystem::equivalent(in_current.parent_path(), std::filesystem::current_path()));

  // When the current folder cannot be read, only the bare relative name comes back.
  disk_.FailWhen(Op::kCurrentDir, "", IoError::kAccessDenied);
  EXPECT_EQ(SavedPathFile(disk_, ""), "root.sf");
}

}  // namespace
}  // namespace sheaf
