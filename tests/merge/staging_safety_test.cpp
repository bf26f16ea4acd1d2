// What a build may touch: its own staging folder, lock and merged files, and nothing that a
// link, a planted name or a source inside the staging folder would lead it to.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "build_result.h"
#include "faulty_disk.h"
#include "merge/build.h"
#include "merged_bytes.h"
#include "real_disk.h"
#include "temp_tree.h"

namespace sheaf {
namespace {

namespace fs = std::filesystem;
using test_support::FailureOf;
using test_support::FaultyDisk;
using test_support::MergedBytes;
using test_support::Op;
using test_support::RealDisk;
using test_support::Spelled;
using test_support::Strings;
using test_support::TempTree;
using Lines = std::vector<std::string>;
using Snapshot = std::map<std::string, std::string>;
using Failure = std::pair<IoError, std::string>;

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

class StagingSafetyTest : public ::testing::Test {
 protected:
  StagingSafetyTest() : folders_{.program = tree_.Folder("prog")} { Lay(tree_); }

  BuildResult Build(Disk& disk, const std::string& source) {
    return BuildFromFolder(disk, folders_, source, {});
  }
  BuildResult Build(const std::string& source) { return Build(real_, source); }

  TempTree tree_;
  RealDisk real_;
  ProgramFolders folders_;
};

// "Temp" that is not a real folder of the program folder is refused before anything is listed,
// copied or deleted, wherever it points.
TEST(StagingFolderTest, AStagingFolderThatIsNoRealFolderIsRefused) {
  const auto none = [](FaultyDisk&) {};
  const struct {
    const char* name;
    std::function<void(const TempTree&)> lay;
    std::function<void(FaultyDisk&)> faults;
  } cases[] = {
#ifdef _WIN32
      // Wine shows a Linux link to a folder as one, not as a Windows link: a junction or a
      // symbolic link named Temp is a folder of the user's that OpenFolder refuses with 5.
      {"junction or link to a folder of the user's",
       [](const TempTree& t) { t.Write("prog/Temp/letter.txt", "dear user"); },
       [](FaultyDisk& d) { d.FailWhen(Op::kOpenFolder, "Temp", IoError::kAccessDenied); }},
#else
      {"link to a folder of the user's",
       [](const TempTree& t) { fs::create_directory_symlink(t.Path("mine"), t.Path("prog/Temp")); },
       none},
      {"link to the source folder",
       [](const TempTree& t) { fs::create_directory_symlink(t.Path("src"), t.Path("prog/Temp")); },
       none},
      {"link to the patch folder",
       [](const TempTree& t) { fs::create_directory_symlink("Patches", t.Path("prog/Temp")); },
       none},
      {"link to the program folder",
       [](const TempTree& t) { fs::create_directory_symlink(".", t.Path("prog/Temp")); }, none},
      {"dangling link",
       [](const TempTree& t) { fs::create_directory_symlink(t.Path("gone"), t.Path("prog/Temp")); },
       none},
#endif
      {"file", [](const TempTree& t) { t.Write("prog/Temp", "a file of the user's"); }, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    Lay(tree);
    c.lay(tree);
    const Snapshot before = tree.Snapshot("");
    RealDisk real;
    const ProgramFolders folders{.program = tree.Folder("prog")};
    FaultyDisk disk(real);
    c.faults(disk);

    const BuildResult chosen = BuildFromFolder(disk, folders, tree.Path("src"), {});
    EXPECT_EQ(chosen.outcome, BuildOutcome::kFailed);
    EXPECT_EQ(FailureOf(chosen), Failure(IoError::kAccessDenied, tree.Path("prog/Temp")));
    const BuildResult patches = BuildFromProgramFolder(disk, folders, {});
    EXPECT_EQ(patches.outcome, BuildOutcome::kFailed);
    EXPECT_EQ(FailureOf(patches).first, IoError::kAccessDenied);

    // Only the lock file is new; every file, the program's among them, is as it was.
    Snapshot after = tree.Snapshot("");
    EXPECT_EQ(after.erase("prog/Temp.lock"), 1u);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(tree.Exists("gone"));
  }
}

// Links planted in the staging folder, before the build or during it, are removed as names and
// never followed: what they point at is neither changed nor merged.
TEST_F(StagingSafetyTest, ALinkInTheStagingFolderIsNeverFollowed) {
#ifndef _WIN32
  const std::string victim = tree_.Path("mine/letter.txt");
  const auto plant = [&](const std::string& name) {
    fs::remove(tree_.Path("prog/Temp/" + name));
    fs::create_symlink(victim, tree_.Path("prog/Temp/" + name));
  };
#endif
  struct Case {
    const char* name;
    bool on_disk;  // staged as a large patch is: copied on disk, marked and read back
    Op before;     // the planting happens just before this operation on the staged copy
    BuildOutcome outcome;
    IoError code;  // the I/O failure the build then ends with
  };
  const Case cases[] = {
      // The exclusive create finds the name taken.
      {"before writing from memory", false, Op::kOpenCreate, BuildOutcome::kFailed,
       IoError::kFileExists},
      {"before marking", true, Op::kOpenUpdate, BuildOutcome::kFailed, IoError::kAccessDenied},
      {"before reading", true, Op::kOpenRead, BuildOutcome::kUnreadableCopy,
       IoError::kAccessDenied},
  };
  for (const bool keep_lines : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (keep_lines ? ", keeping lines" : ", streaming"));
      BuildOptions options;
      options.keep_merged_lines = keep_lines;
      if (c.on_disk) options.largest_held_patch = 0;
      FaultyDisk disk(real_);
#ifdef _WIN32
      // Wine's Linux links are no Windows links (DeleteFile would delete the target): a link
      // planted meanwhile is refused by the open, which never follows one, with 5.
      disk.FailWhen(c.before, Spelled("Temp/a.vkp"), IoError::kAccessDenied);
#else
      disk.Before(c.before, "Temp/a.vkp", [&] { plant("a.vkp"); });
#endif
      const BuildResult result = BuildFromFolder(disk, folders_, tree_.Path("src"), options);

      EXPECT_EQ(result.outcome, c.outcome);
#ifdef _WIN32
      EXPECT_EQ(FailureOf(result).first, IoError::kAccessDenied);
#else
      EXPECT_EQ(FailureOf(result).first, c.code);
#endif
      EXPECT_EQ(tree_.Read("mine/letter.txt"), "dear user");
      EXPECT_EQ(tree_.Names("prog/Temp"), Lines{});
      EXPECT_FALSE(tree_.Exists("prog/VadaZidid (2).vkp"));
    }
  }

#ifndef _WIN32
  // One planted before the build is only a leftover: removed, and the build merges.
  tree_.MakeDir("prog/Temp");
  plant("a.vkp");
  plant("z.vkp");
  const BuildResult result = Build(tree_.Path("src"));
  EXPECT_EQ(result.outcome, BuildOutcome::kMerged);
  EXPECT_EQ(Strings(result.staged_names), (Lines{"a.vkp", "b.vkp"}));
  EXPECT_EQ(tree_.Read("prog/VadaZidid (2).vkp"), MergedBytes(2, {"a", "+0", "b", "+0"}));
  EXPECT_EQ(tree_.Read("mine/letter.txt"), "dear user");
  EXPECT_EQ(tree_.Names("prog/Temp"), Lines{});
#endif
}

// A folder in the staging folder is not the build's to remove; one named like a patch stops
// every build, naming itself, until the user moves it.
TEST_F(StagingSafetyTest, AFolderNamedLikeAPatchInTheStagingFolderIsNamed) {
  tree_.Write("prog/Temp/a.vkp/inside.txt", "the user's");

  const BuildResult result = Build(tree_.Path("src"));

  EXPECT_EQ(result.outcome, BuildOutcome::kFailed);
  EXPECT_EQ(FailureOf(result), Failure(IoError::kFileExists, tree_.Path("prog/Temp/a.vkp")));

  EXPECT_EQ(tree_.Names("prog/Temp"), Lines{"a.vkp"});
  EXPECT_EQ(tree_.Read("prog/Temp/a.vkp/inside.txt"), "the user's");
}

// The staging folder, or a folder inside it, as the source is refused before anything is
// deleted; a source that holds the staging folder merges without entering it.
TEST_F(StagingSafetyTest, TheStagingFolderIsNeverASource) {
  tree_.Write("prog/Temp/user.vkp", "the user's");
  tree_.Write("prog/Temp/deeper/inner.vkp", "the user's too");
  Lines sources = {tree_.Path("prog/Temp"), tree_.Folder("prog") + Spelled("/Temp/"),
                   tree_.Path("prog/Temp/deeper")};
#ifndef _WIN32
  fs::create_directory_symlink(tree_.Path("prog/Temp/deeper"), tree_.Path("via-link"));
  sources.push_back(tree_.Path("via-link"));
#endif

  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    const BuildResult result = Build(source);
    EXPECT_EQ(result.outcome, BuildOutcome::kFailed);
    EXPECT_EQ(FailureOf(result), Failure(IoError::kAccessDenied, source));
    EXPECT_EQ(tree_.Read("prog/Temp/user.vkp"), "the user's");
    EXPECT_EQ(tree_.Read("prog/Temp/deeper/inner.vkp"), "the user's too");
  }

  tree_.Write("prog/Patches/p.vkp", "p");
  const BuildResult holding = Build(tree_.Path("prog"));
  EXPECT_EQ(holding.outcome, BuildOutcome::kMerged);
  // The leftover is emptied as ever; the folder inside is neither merged nor emptied.
  EXPECT_EQ(Strings(holding.staged_names), (Lines{"default.vkp", "p.vkp"}));
  EXPECT_EQ(tree_.Names("prog/Temp"), Lines{"deeper"});
  EXPECT_EQ(tree_.Read("prog/Temp/deeper/inner.vkp"), "the user's too");
}

// The merged file is written through a new file of a name of its own: a link or file planted
// under the names it might use is never opened, and what killed builds left is removed.
TEST_F(StagingSafetyTest, TheMergedFileIsWrittenThroughANameOfItsOwn) {
  FaultyDisk disk(real_);
#ifdef _WIN32
  // Wine shows a Linux link to a file as a plain file: the links are files that the listing
  // reports as reparse points, as Windows does.
  const std::string planted = "planted as a link";
  tree_.Write("prog/VadaZidid (2).vkp.part", planted);
  tree_.Write("prog/VadaZidid (2).vkp", planted);
  disk.SetAttributes("VadaZidid (2).vkp", attr::kReparsePoint | attr::kArchive);
#else
  const std::string victim = tree_.Path("mine/letter.txt");
  fs::create_symlink(victim, tree_.Path("prog/VadaZidid (2).vkp.part"));
  fs::create_symlink(victim, tree_.Path("prog/VadaZidid (2).vkp"));
#endif
  tree_.Write("prog/VadaZidid (7).vkp.part", "left by a build of an earlier version");
  tree_.Write("prog/VadaZidid (3).vkp.0123456789abcdef.part", "left by a killed build");
  tree_.Write("prog/notes.part", "the user's");
  tree_.Write("prog/VadaZidid (x).vkp.part", "the user's");
  tree_.Write("prog/root.sf.0123456789abcdef.part", "not a merged file's");
  tree_.MakeDir("prog/VadaZidid (4).vkp.part");

  EXPECT_EQ(Build(disk, tree_.Path("src")).outcome, BuildOutcome::kMerged);

  EXPECT_EQ(tree_.Read("mine/letter.txt"), "dear user");
  EXPECT_EQ(tree_.Read("prog/VadaZidid (2).vkp"), MergedBytes(2, {"a", "+0", "b", "+0"}));
  EXPECT_EQ(tree_.Names("prog"),
            (Lines{"Patches", "Temp", "Temp.lock", "VadaZidid (2).vkp", "VadaZidid (2).vkp.part",
                   "VadaZidid (4).vkp.part", "VadaZidid (x).vkp.part", "notes.part",
                   "root.sf.0123456789abcdef.part", "sheafwright"}));
  for (const std::string& entry : disk.log()) {
    EXPECT_FALSE(entry.ends_with(
        std::string(" ").append(tree_.Folder("prog")).append("VadaZidid (2).vkp.part")))
        << entry;
  }
#ifdef _WIN32
  EXPECT_EQ(tree_.Read("prog/VadaZidid (2).vkp.part"), planted);
#else
  EXPECT_FALSE(fs::is_symlink(tree_.Path("prog/VadaZidid (2).vkp")));
  EXPECT_TRUE(fs::is_symlink(tree_.Path("prog/VadaZidid (2).vkp.part")));
#endif
}

// The merged file reaches stable storage before it takes the name, and the name after.
TEST_F(StagingSafetyTest, TheMergedFileIsOnDiskBeforeAndAfterItsRename) {
  FaultyDisk disk(real_);
  EXPECT_EQ(Build(disk, tree_.Path("src")).outcome, BuildOutcome::kMerged);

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
  std::unique_ptr<Lock> held;
  int waits = 0;
  BuildOptions options;
  options.waiting = [&] {
    ++waits;
    held.reset();
  };
  ASSERT_EQ(real_.LockFile(tree_.Folder("prog") + "Temp.lock", false, held), IoError::kNone);

  EXPECT_EQ(BuildFromFolder(real_, folders_, tree_.Path("src"), options).outcome,
            BuildOutcome::kMerged);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(held, nullptr);

  // The lock file stays, and blocks no one.
  EXPECT_EQ(BuildFromFolder(real_, folders_, tree_.Path("src"), options).outcome,
            BuildOutcome::kMerged);
  EXPECT_EQ(waits, 1);
  EXPECT_TRUE(tree_.Exists("prog/Temp.lock"));
}

}  // namespace
}  // namespace sheaf
