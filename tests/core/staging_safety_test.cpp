// What a build may touch: its own staging folder, lock and merged files, and nothing that a
// link, a planted name or a source inside the staging folder would lead it to.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "build.h"
#include "faulty_disk.h"
#include "io_failure.h"
#include "merged_bytes.h"
#include "posix_disk.h"
#include "recording_report.h"
#include "temp_tree.h"

namespace sheaf {
namespace {

namespace fs = std::filesystem;
using testing::FaultyDisk;
using testing::MergedBytes;
using testing::Op;
using testing::RecordingReport;
using testing::TempTree;
using Lines = std::vector<std::string>;
using Snapshot = std::map<std::string, std::string>;

const std::string kSuccess = "Патчи были успешно собраны";

// A program folder "prog/" with the program in it, a source tree "src/" and, beside them, a
// folder of the user's own that nothing may touch.
void Lay(const TempTree& tree) {
  tree.Write("prog/sheafwright", "the program");
  tree.Write("prog/Patches/default.vkp", "default");
  tree.Write("src/a.vkp", "a");
  tree.Write("src/sub/b.vkp", "b");
  tree.Write("mine/letter.txt", "dear user");
  tree.Write("mine/keep.vkp", "a patch of my own");
}

// The build's I/O failure as (code, path), or (0, "") when it raised none.
std::pair<int, std::string> Failure(const std::function<void()>& build) {
  try {
    build();
  } catch (const IoFailure& failure) {
    return {failure.code(), failure.path()};
  }
  return {0, ""};
}

class StagingSafetyTest : public ::testing::Test {
 protected:
  StagingSafetyTest() : real_(tree_.Folder("prog")) { Lay(tree_); }

  std::pair<int, std::string> Build(Disk& disk, const std::string& source) {
    return Failure([&] { BuildFromFolder(disk, report_, source); });
  }
  std::pair<int, std::string> Build(const std::string& source) { return Build(real_, source); }

  TempTree tree_;
  PosixDisk real_;
  RecordingReport report_;
};

// "Temp" that is not a real folder of the program folder is refused before anything is listed,
// copied or deleted, wherever it points.
TEST(StagingFolderTest, AStagingFolderThatIsNoRealFolderIsRefused) {
  const struct {
    const char* name;
    std::function<void(const TempTree&)> lay;
  } cases[] = {
      {"link to a folder of the user's",
       [](const TempTree& t) {
         fs::create_directory_symlink(t.Path("mine"), t.Path("prog/Temp"));
       }},
      {"link to the source folder",
       [](const TempTree& t) { fs::create_directory_symlink(t.Path("src"), t.Path("prog/Temp")); }},
      {"link to the patch folder",
       [](const TempTree& t) { fs::create_directory_symlink("Patches", t.Path("prog/Temp")); }},
      {"link to the program folder",
       [](const TempTree& t) { fs::create_directory_symlink(".", t.Path("prog/Temp")); }},
      {"dangling link",
       [](const TempTree& t) {
         fs::create_directory_symlink(t.Path("gone"), t.Path("prog/Temp"));
       }},
      {"file", [](const TempTree& t) { t.Write("prog/Temp", "a file of the user's"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    Lay(tree);
    c.lay(tree);
    const Snapshot before = tree.Snapshot("");
    PosixDisk disk(tree.Folder("prog"));
    RecordingReport report;

    EXPECT_EQ(Failure([&] { BuildFromFolder(disk, report, tree.Path("src")); }),
              std::make_pair(err::kAccessDenied, tree.Folder("prog") + "/Temp"));
    EXPECT_EQ(Failure([&] { BuildFromProgramFolder(disk, report); }).first, err::kAccessDenied);

    // Only the lock file is new; every file, the program's among them, is as it was.
    Snapshot after = tree.Snapshot("");
    EXPECT_EQ(after.erase("prog/Temp.lock"), 1u);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(tree.Exists("gone"));
    EXPECT_TRUE(report.messages.empty());
  }
  EXPECT_EQ(IoFailure(err::kAccessDenied).what(), std::string("File access denied."));
}

// Links planted in the staging folder, before the build or during it, are removed as names and
// never followed: what they point at is neither changed nor merged.
TEST_F(StagingSafetyTest, ALinkInTheStagingFolderIsNeverFollowed) {
  const std::string victim = tree_.Path("mine/letter.txt");
  const auto plant = [&](const std::string& name) {
    fs::remove(tree_.Path("prog/Temp/" + name));
    fs::create_symlink(victim, tree_.Path("prog/Temp/" + name));
  };
  struct Case {
    const char* name;
    Op before;  // the planting happens just before this operation on the staged copy
    int code;   // the I/O failure the build then ends with, 0 for none
    BuildOutcome outcome;
  };
  const Case cases[] = {
      {"before marking", Op::kOpenUpdate, err::kAccessDenied, BuildOutcome::kMerged},
      {"before reading", Op::kOpenRead, 0, BuildOutcome::kReadError},
  };
  for (const bool keep_lines : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (keep_lines ? ", keeping lines" : ", streaming"));
      RecordingReport report(keep_lines);
      FaultyDisk disk(real_);
      disk.Before(c.before, "Temp/a.vkp", [&] { plant("a.vkp"); });
      BuildOutcome outcome = BuildOutcome::kMerged;
      const auto failure =
          Failure([&] { outcome = BuildFromFolder(disk, report, tree_.Path("src")).outcome; });

      EXPECT_EQ(failure.first, c.code);
      if (c.code == 0) {
        EXPECT_EQ(outcome, c.outcome);
      }
      EXPECT_EQ(tree_.Read("mine/letter.txt"), "dear user");
      EXPECT_EQ(tree_.Names("prog/Temp"), Lines{});
      EXPECT_FALSE(tree_.Exists("prog/VadaZidid (2).vkp"));
    }
  }

  // One planted before the build is only a leftover: removed, and the build merges.
  tree_.MakeDir("prog/Temp");
  plant("a.vkp");
  plant("z.vkp");
  EXPECT_EQ(Build(tree_.Path("src")).first, 0);
  EXPECT_EQ(report_.Names(), (Lines{"a.vkp", "b.vkp"}));
  EXPECT_EQ(tree_.Read("prog/VadaZidid (2).vkp"), MergedBytes(2, {"a", "+0", "b", "+0"}));
  EXPECT_EQ(tree_.Read("mine/letter.txt"), "dear user");
  EXPECT_EQ(tree_.Names("prog/Temp"), Lines{});
}

// A folder in the staging folder is not the build's to remove; one named like a patch stops
// every build, naming itself, until the user moves it.
TEST_F(StagingSafetyTest, AFolderNamedLikeAPatchInTheStagingFolderIsNamed) {
  tree_.Write("prog/Temp/a.vkp/inside.txt", "the user's");

  EXPECT_EQ(Build(tree_.Path("src")),
            std::make_pair(err::kFileExists, tree_.Folder("prog") + "/Temp/a.vkp"));

  EXPECT_EQ(tree_.Names("prog/Temp"), Lines{"a.vkp"});
  EXPECT_EQ(tree_.Read("prog/Temp/a.vkp/inside.txt"), "the user's");
}

// The staging folder, or a folder inside it, as the source is refused before anything is
// deleted; a source that holds the staging folder merges without entering it.
TEST_F(StagingSafetyTest, TheStagingFolderIsNeverASource) {
  tree_.Write("prog/Temp/user.vkp", "the user's");
  tree_.Write("prog/Temp/deeper/inner.vkp", "the user's too");
  fs::create_directory_symlink(tree_.Path("prog/Temp/deeper"), tree_.Path("via-link"));

  for (const std::string& source : {tree_.Path("prog/Temp"), tree_.Folder("prog") + "/Temp/",
                                    tree_.Path("prog/Temp/deeper"), tree_.Path("via-link")}) {
    SCOPED_TRACE(source);
    EXPECT_EQ(Build(source), std::make_pair(err::kAccessDenied, source));
    EXPECT_EQ(tree_.Read("prog/Temp/user.vkp"), "the user's");
    EXPECT_EQ(tree_.Read("prog/Temp/deeper/inner.vkp"), "the user's too");
  }

  tree_.Write("prog/Patches/p.vkp", "p");
  EXPECT_EQ(Build(tree_.Path("prog")).first, 0);
  // The leftover is emptied as ever; the folder inside is neither merged nor emptied.
  EXPECT_EQ(report_.Names(), (Lines{"default.vkp", "p.vkp"}));
  EXPECT_EQ(tree_.Names("prog/Temp"), Lines{"deeper"});
  EXPECT_EQ(tree_.Read("prog/Temp/deeper/inner.vkp"), "the user's too");
}

// The merged file is written through a new file of a name of its own: a link or file planted
// under the names it might use is never opened, and what killed builds left is removed.
TEST_F(StagingSafetyTest, TheMergedFileIsWrittenThroughANameOfItsOwn) {
  const std::string victim = tree_.Path("mine/letter.txt");
  fs::create_symlink(victim, tree_.Path("prog/VadaZidid (2).vkp.part"));
  fs::create_symlink(victim, tree_.Path("prog/VadaZidid (2).vkp"));
  tree_.Write("prog/VadaZidid (7).vkp.part", "left by a build of an earlier version");
  tree_.Write("prog/VadaZidid (3).vkp.0123456789abcdef.part", "left by a killed build");
  tree_.Write("prog/notes.part", "the user's");
  tree_.Write("prog/VadaZidid (x).vkp.part", "the user's");
  tree_.Write("prog/root.sf.0123456789abcdef.part", "not a merged file's");
  tree_.MakeDir("prog/VadaZidid (4).vkp.part");

  EXPECT_EQ(Build(tree_.Path("src")).first, 0);

  EXPECT_EQ(tree_.Read("mine/letter.txt"), "dear user");
  EXPECT_EQ(tree_.Read("prog/VadaZidid (2).vkp"), MergedBytes(2, {"a", "+0", "b", "+0"}));
  EXPECT_FALSE(fs::is_symlink(tree_.Path("prog/VadaZidid (2).vkp")));
  EXPECT_EQ(tree_.Names("prog"),
            (Lines{"Patches", "Temp", "Temp.lock", "VadaZidid (2).vkp", "VadaZidid (2).vkp.part",
                   "VadaZidid (4).vkp.part", "VadaZidid (x).vkp.part", "notes.part",
                   "root.sf.0123456789abcdef.part", "sheafwright"}));
  EXPECT_TRUE(fs::is_symlink(tree_.Path("prog/VadaZidid (2).vkp.part")));
}

// The merged file reaches stable storage before it takes the name, and the name after.
TEST_F(StagingSafetyTest, TheMergedFileIsOnDiskBeforeAndAfterItsRename) {
  FaultyDisk disk(real_);
  EXPECT_EQ(Build(disk, tree_.Path("src")).first, 0);

  const Lines& log = disk.log();
  const auto find = [&log](const std::string& start, size_t from) {
    for (size_t i = from; i < log.size(); ++i) {
      if (log[i].starts_with(start)) return i;
    }
    return log.size();
  };
  const size_t create = find("OpenCreate " + tree_.Folder("prog") + "VadaZidid (2).vkp.", 0);
  const std::string partial = log.at(create).substr(std::string("OpenCreate ").size());
  const size_t sync = find("Sync " + partial, create);
  const size_t close = find("Close " + partial, create);
  const size_t rename = find("Rename " + tree_.Folder("prog") + "VadaZidid (2).vkp", create);
  const size_t folder = find("SyncFolder " + tree_.Folder("prog"), create);
  EXPECT_LT(sync, close);
  EXPECT_LT(close, rename);
  EXPECT_LT(rename, folder);
  EXPECT_LT(folder, log.size());
}

// A second build on one program folder waits for the first. The lock is held here by another
// open of it, as another process would hold it, and let go while the build says it waits.
TEST_F(StagingSafetyTest, ASecondBuildWaitsForTheLock) {
  struct LettingGo : RecordingReport {
    std::unique_ptr<Lock> held;
    void WaitingForAnotherBuild() override {
      RecordingReport::WaitingForAnotherBuild();
      held.reset();
    }
  } report;
  ASSERT_EQ(real_.LockFile(tree_.Folder("prog") + "Temp.lock", false, report.held), 0);

  EXPECT_EQ(BuildFromFolder(real_, report, tree_.Path("src")).outcome, BuildOutcome::kMerged);
  EXPECT_EQ(report.waits, 1);
  EXPECT_EQ(report.held, nullptr);

  // The lock file stays, and blocks no one.
  EXPECT_EQ(BuildFromFolder(real_, report, tree_.Path("src")).outcome, BuildOutcome::kMerged);
  EXPECT_EQ(report.waits, 1);
  EXPECT_TRUE(tree_.Exists("prog/Temp.lock"));
}

}  // namespace
}  // namespace sheaf
