#include "merge/build.h"

#include <gtest/gtest.h>

#include <algorithm>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <stop_token>

#include "build_result.h"
#include "faulty_disk.h"
#include "merge/merged_file.h"
#include "merged_bytes.h"
#include "real_disk.h"
#include "temp_tree.h"
#include "text/text_file.h"

namespace sheaf {
namespace {

using test_support::FailureOf;
using test_support::FaultyDisk;
using test_support::MergedBytes;
using test_support::Op;
using test_support::RealDisk;
using test_support::Spelled;
using test_support::Strings;
using test_support::TempTree;
using Lines = std::vector<std::string>;
using Failure = std::pair<IoError, std::string>;

// A program folder "prog/" and a source tree "src/" in one temporary folder.
class BuildTest : public ::testing::Test {
 protected:
  BuildTest() : folders_{.program = tree_.Folder("prog")} {
    tree_.MakeDir("prog");
    tree_.MakeDir("src");
  }

  BuildResult Build(Disk& disk, const BuildOptions& options = {}) {
    return BuildFromFolder(disk, folders_, tree_.Path("src"), options);
  }
  BuildResult Build() { return Build(real_); }

  std::string Merged(int count) {
    return tree_.Read("prog/" + MergedFileName(std::to_string(count)));
  }
  Lines Staged() { return tree_.Names("prog/Temp"); }
  std::string CurrentDir() { return TempTree::CurrentDir(); }

  // Builds never move it: a relative path names the same folder on every build.
  const std::string start_dir_ = TempTree::CurrentDir();
  TempTree tree_;
  RealDisk real_;
  ProgramFolders folders_;
};

TEST_F(BuildTest, FlattensTheTreeAndMergesInListingOrder) {
  tree_.Write("src/b.vkp", "; second\r\n+100\r\n0001: 00 11\r\n");
  tree_.Write("src/sub/a.vkp", "0002: 01 02");  // no line break at the end
  tree_.Write("src/sub/deeper/C.VKP", "");
  tree_.Write("src/sub/readme.txt", "not a patch");

  const BuildResult result = Build();

  EXPECT_EQ(result.outcome, BuildOutcome::kMerged);
  EXPECT_EQ(result.merged_path, tree_.Folder("prog") + "VadaZidid (3).vkp");
  EXPECT_EQ(result.count, 3);
  EXPECT_EQ(Strings(result.staged_names), (Lines{"a.vkp", "b.vkp", "C.VKP"}));
  const Lines body = {"0002: 01 02", "+0", "; second", "+100", "0001: 00 11", "", "+0", "", "+0"};
  EXPECT_EQ(Strings(result.merged_lines), body);
  EXPECT_EQ(Merged(3), MergedBytes(3, body));
  EXPECT_EQ(FailureOf(result), Failure{});
  EXPECT_TRUE(Staged().empty());
  EXPECT_EQ(CurrentDir(), start_dir_);
  EXPECT_EQ(tree_.Read("src/sub/a.vkp"), "0002: 01 02");  // sources untouched
}

#ifdef _WIN32
// Hidden and system entries as the system marks them; a dot-name alone hides nothing.
TEST_F(BuildTest, SkipsHiddenAndSystemEntriesAndDotFolders) {
  tree_.Write("src/ok.vkp", "ok");
  tree_.Write("src/hidden.vkp", "hidden");
  tree_.Write("src/system.vkp", "system");
  tree_.Write("src/.dotted.vkp", "dotted");
  tree_.Write("src/hidden folder/in-hidden.vkp", "in hidden");
  tree_.Write("src/system folder/in-system.vkp", "in system");
  tree_.Write("src/.git/in-dot-folder.vkp", "dot");
  tree_.Write("src/folder.vkp/inside.vkp", "inside");
  tree_.SetAttributes("src/hidden.vkp", attr::kHidden | attr::kArchive);
  tree_.SetAttributes("src/system.vkp", attr::kSystem | attr::kArchive);
  tree_.SetAttributes("src/hidden folder", attr::kHidden | attr::kDirectory);
  tree_.SetAttributes("src/system folder", attr::kSystem | attr::kDirectory);
  // Wine reports every dot-name hidden, whatever its attributes; Windows, as they are set.
  FaultyDisk disk(real_);
  disk.SetAttributes(".dotted.vkp", attr::kArchive);
  disk.SetAttributes(".git", attr::kDirectory);

  const BuildResult result = Build(disk);

  EXPECT_EQ(Strings(result.staged_names), (Lines{".dotted.vkp", "inside.vkp", "ok.vkp"}));
  EXPECT_EQ(result.count, 3);
}
#else
TEST_F(BuildTest, SkipsHiddenSystemLinkedAndDotEntries) {
  tree_.Write("src/ok.vkp", "ok");
  tree_.Write("src/.hidden.vkp", "hidden");
  tree_.Write("src/.git/in-dot-folder.vkp", "dot");
  tree_.Write("src/folder.vkp/inside.vkp", "inside");
  tree_.Write("outside/linked.vkp", "linked");
  std::filesystem::create_symlink(tree_.Path("outside/linked.vkp"), tree_.Path("src/link.vkp"));
  std::filesystem::create_directory_symlink(tree_.Path("outside"), tree_.Path("src/linkdir"));
  ASSERT_EQ(::mkfifo(tree_.Path("src/pipe.vkp").c_str(), 0644), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = tree_.Path("src/sock.vkp");
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  const BuildResult result = Build();
  ::close(sock);

  EXPECT_EQ(Strings(result.staged_names), (Lines{"inside.vkp", "ok.vkp"}));
  EXPECT_EQ(result.count, 2);
}
#endif

// Each attribute word a listing may report, as the scan must take it. The words that real
// volumes show but the test's cannot (compressed, encrypted, offline, junctions...) come
// through the double.
TEST_F(BuildTest, EachAttributeWordIsMergedEnteredOrSkippedAsItSays) {
  const struct {
    uint32_t word;
    bool taken;
  } files[] = {
      {attr::kArchive, true},
      {attr::kReadOnly | attr::kArchive, true},
      {attr::kReadOnly, true},
      {attr::kNormal, true},  // what clearing the archive bit leaves
      {attr::kTemporary | attr::kArchive, true},
      {attr::kCompressed | attr::kArchive, true},
      {attr::kNotContentIndexed | attr::kArchive, true},
      {attr::kEncrypted | attr::kArchive, true},
      {attr::kHidden | attr::kArchive, false},
      {attr::kSystem | attr::kArchive, false},
      {attr::kVolumeLabel | attr::kArchive, false},
      {attr::kOffline | attr::kArchive, false},
      {attr::kReparsePoint | attr::kArchive, false},
  };
  const struct {
    uint32_t word;
    bool entered;
  } folders[] = {
      {attr::kDirectory, true},
      {attr::kReadOnly | attr::kDirectory, true},  // as Windows marks a customised folder
      {attr::kArchive | attr::kDirectory, true},
      {attr::kCompressed | attr::kDirectory, true},
      {attr::kNotContentIndexed | attr::kDirectory, true},
      {attr::kEncrypted | attr::kDirectory, true},
      {attr::kHidden | attr::kDirectory, false},
      {attr::kSystem | attr::kDirectory, false},
      {attr::kOffline | attr::kDirectory, false},
      {attr::kReparsePoint | attr::kDirectory, false},  // a junction or a link to a folder
  };
  tree_.Write("src/plain.vkp", "plain");
  tree_.Write("src/odd.vkp", "odd");
  tree_.Write("src/folder/inside.vkp", "inside");
  for (const auto& file : files) {
    SCOPED_TRACE(::testing::Message() << "file 0x" << std::hex << file.word);
    FaultyDisk disk(real_);
    disk.SetAttributes("odd.vkp", file.word);
    const Lines merged =
        file.taken ? Lines{"inside.vkp", "odd.vkp", "plain.vkp"} : Lines{"inside.vkp", "plain.vkp"};
    EXPECT_EQ(Strings(Build(disk).staged_names), merged);
  }
  for (const auto& folder : folders) {
    SCOPED_TRACE(::testing::Message() << "folder 0x" << std::hex << folder.word);
    FaultyDisk disk(real_);
    disk.SetAttributes("folder", folder.word);
    const Lines merged = folder.entered ? Lines{"inside.vkp", "odd.vkp", "plain.vkp"}
                                        : Lines{"odd.vkp", "plain.vkp"};
    EXPECT_EQ(Strings(Build(disk).staged_names), merged);
  }
}

TEST_F(BuildTest, SameNameInTwoFoldersMergesTheFirstStagedOnceAndSaysSo) {
  tree_.Write("src/x.vkp", "top");
  tree_.Write("src/a/x.vkp", "nested");
  tree_.Write("src/b/y.vkp", "y");

  const BuildResult result = Build();

  EXPECT_EQ(Strings(result.staged_names), (Lines{"x.vkp", "y.vkp"}));
  EXPECT_EQ(Strings(result.merged_lines), (Lines{"top", "+0", "y", "+0"}));
  EXPECT_EQ(result.count, 2);
  EXPECT_EQ(Merged(2), MergedBytes(2, Strings(result.merged_lines)));
  EXPECT_FALSE(tree_.Exists("prog/VadaZidid (3).vkp"));
}

TEST_F(BuildTest, NothingFoundIsTheOutcomeOfEitherCommand) {
  tree_.Write("src/readme.txt", "x");
  const BuildResult chosen = Build();
  tree_.MakeDir("prog//Patches");
  const BuildResult patches = BuildFromProgramFolder(real_, folders_, {});

  for (const BuildResult* result : {&chosen, &patches}) {
    EXPECT_EQ(result->outcome, BuildOutcome::kNothingFound);
    EXPECT_EQ(result->count, std::nullopt);
    EXPECT_TRUE(result->staged_names.Empty());
    EXPECT_TRUE(result->merged_lines.Empty());
    EXPECT_EQ(result->merged_path, "");
    EXPECT_EQ(FailureOf(*result), Failure{});
  }
  EXPECT_EQ(tree_.Names("prog"), (Lines{"Patches", "Temp", "Temp.lock"}));
}

TEST_F(BuildTest, AMissingOrEmptySourceFolderFailsBeforeStaging) {
  for (const auto& [path, code] : std::vector<std::pair<std::string, IoError>>{
           {tree_.Path("none"), IoError::kFileNotFound}, {"", IoError::kPathNotFound}}) {
    SCOPED_TRACE("'" + path + "'");
    const BuildResult result = BuildFromFolder(real_, folders_, path, {});
    EXPECT_EQ(result.outcome, BuildOutcome::kFailed);
    EXPECT_EQ(FailureOf(result), Failure(code, path));
    EXPECT_EQ(result.count, std::nullopt);
    EXPECT_TRUE(result.staged_names.Empty());
  }
  EXPECT_EQ(tree_.Names("prog"), (Lines{"Temp", "Temp.lock"}));
}

TEST_F(BuildTest, APathWithATrailingSeparatorNamesTheSameFolder) {
  tree_.Write("src/sub/p.vkp", "p");
  const BuildResult result =
      BuildFromFolder(real_, folders_, tree_.Path("src") + std::string(kSeparator), {});
  EXPECT_EQ(Strings(result.staged_names), Lines{"p.vkp"});
  EXPECT_EQ(CurrentDir(), start_dir_);
}

// A drive root already ends with its separator: the scan spells its files "R:\a.vkp", not
// "R:\\a.vkp". The root is the tree's source folder shown as a drive through the double, as
// subst would show it: the system's own roots under Wine are "/" (Z:) and the prefix's C:,
// which hold files of others, and Windows resolves a subst drive's current directory to the
// folder behind it.
#ifdef _WIN32
TEST_F(BuildTest, ADriveRootAsSourceKeepsItsOneSeparator) {
  tree_.Write("src/a.vkp", "a");
  tree_.Write("src/sub/b.vkp", "b");
  FaultyDisk disk(real_);
  disk.ShowAs("R:\\", tree_.Path("src"));

  const BuildResult result = BuildFromFolder(disk, folders_, "R:\\", {});

  EXPECT_EQ(result.outcome, BuildOutcome::kMerged);
  EXPECT_EQ(Strings(result.staged_names), (Lines{"a.vkp", "b.vkp"}));
  // The sources as read for their copies, two at a time.
  Lines sources;
  for (const std::string& entry : disk.log()) {
    if (entry.starts_with("ReadFile ")) sources.push_back(entry.substr(9));
  }
  std::sort(sources.begin(), sources.end());
  EXPECT_EQ(sources, (Lines{"R:\\a.vkp", "R:\\sub\\b.vkp"}));
}
#endif

// Only names that end as the pattern says are patches. Windows also matches "*.vkp" against
// the 8.3 names it makes for longer extensions ("X~1.VKP" for "x.vkpx"); the layer's own
// matcher does not.
TEST_F(BuildTest, NamesThatOnlyBeginLikeAPatchAreNoPatches) {
  tree_.Write("src/x.vkpx", "x");
  tree_.Write("src/notes.vkp1", "notes");
  tree_.Write("src/long name.vkp.bak", "backup");
  tree_.Write("src/real.VKP", "real");

  EXPECT_EQ(Strings(Build().staged_names), Lines{"real.VKP"});
}

TEST_F(BuildTest, TheProgramFolderAsSourceMergesEarlierOutputToo) {
  tree_.Write("prog/Patches/p.vkp", "p");
  tree_.Write("prog/VadaZidid (1).vkp", "earlier");
  EXPECT_EQ(Strings(BuildFromProgramFolder(real_, folders_, {}).staged_names), Lines{"p.vkp"});
  EXPECT_EQ(CurrentDir(), start_dir_);

  EXPECT_EQ(Strings(BuildFromFolder(real_, folders_, tree_.Path("prog"), {}).staged_names),
            (Lines{"p.vkp", "VadaZidid (1).vkp"}));
  EXPECT_TRUE(tree_.Exists("prog/VadaZidid (2).vkp"));
}

TEST_F(BuildTest, StagingLeftoversAreNeitherMergedNorInTheWay) {
  tree_.Write("prog/Temp/old.vkp", "old\r\n\r\n+0\r\n");
  tree_.Write("prog/Temp/p.vkp", "stale copy");
  tree_.Write("prog/Temp/junk.txt", "junk");
  tree_.MakeDir("prog/Temp/keep");
  tree_.Write("src/p.vkp", "fresh");

  const BuildResult result = Build();

  EXPECT_EQ(Strings(result.staged_names), Lines{"p.vkp"});
  EXPECT_EQ(Strings(result.merged_lines), (Lines{"fresh", "+0"}));
  EXPECT_EQ(Staged(), Lines{"keep"});
}

TEST_F(BuildTest, AReadOnlyPatchMergesAndStaysReadOnly) {
  tree_.Write("src/ro.vkp", "ro\r\n");
  tree_.SetReadOnly("src/ro.vkp", true);
  // Refuses to write a read-only file, as Windows does; as root, Linux and Wine write it.
  FaultyDisk disk(real_);

  EXPECT_EQ(Strings(Build(disk).merged_lines), (Lines{"ro", "", "+0"}));
  EXPECT_TRUE(tree_.IsReadOnly("src/ro.vkp"));
  EXPECT_EQ(tree_.Read("src/ro.vkp"), "ro\r\n");
}

// Staged from memory, the source is read whole; staged on disk, it is copied.
TEST_F(BuildTest, AFailedCopyEndsTheBuildAndDropsNothingSilently) {
  tree_.Write("src/a.vkp", "a");
  tree_.Write("src/b.vkp", "b");
  for (const auto& [op, in_memory] :
       {std::pair{Op::kReadFile, uint64_t(1) << 20}, std::pair{Op::kCopyFile, uint64_t(0)}}) {
    FaultyDisk disk(real_);
    disk.FailWhen(op, "b.vkp", IoError::kAccessDenied);
    BuildOptions options;
    options.largest_held_patch = in_memory;

    const BuildResult result = Build(disk, options);

    EXPECT_EQ(result.outcome, BuildOutcome::kFailed);
    EXPECT_EQ(FailureOf(result), Failure(IoError::kAccessDenied, tree_.Path("src/b.vkp")));
    EXPECT_TRUE(Staged().empty());
    EXPECT_EQ(tree_.Names("prog"), (Lines{"Temp", "Temp.lock"}));
  }
}

// A copy on disk that fails at the copy (no room, a taken name, a write that fails) names the
// copy; one that fails at reading the source names the source.
TEST_F(BuildTest, AFailedCopyNamesTheFileThatFailed) {
  tree_.Write("src/big.vkp", "big");
  for (const auto& [code, named] : {std::pair{IoError::kDiskFull, "prog/Temp/big.vkp"},
                                    std::pair{IoError::kFileExists, "prog/Temp/big.vkp"},
                                    std::pair{IoError::kIoError, "prog/Temp/big.vkp"},
                                    std::pair{IoError::kIoError, "src/big.vkp"}}) {
    FaultyDisk disk(real_);
    disk.FailWhen(Op::kCopyFile, Spelled(named), code);
    BuildOptions options;
    options.largest_held_patch = 0;

    const BuildResult result = Build(disk, options);

    EXPECT_EQ(FailureOf(result), Failure(code, tree_.Path(named)));
    EXPECT_TRUE(Staged().empty());
  }
}

// Reads that return a little at a time, down to a byte, as FUSE, network and cloud file
// systems may: every patch is still read to its end, from memory or copied on disk.
TEST_F(BuildTest, ShortReadsStillMergeEveryByte) {
  std::string large;
  Lines body = {"0001: 01", "0002: 02", "+0"};
  while (large.size() < 70'000) {
    large += "0123ABCD: 00 FF\r\n";
    body.push_back("0123ABCD: 00 FF");
  }
  for (const char* line : {"", "+0", "", "+0"}) body.push_back(line);
  tree_.Write("src/a.vkp", "0001: 01\r\n0002: 02");
  tree_.Write("src/sub/b.vkp", large);
  tree_.Write("src/c.vkp", "");
  for (const size_t piece : {size_t(1), size_t(7), size_t(4096)}) {
    for (const uint64_t in_memory : {uint64_t(1) << 20, uint64_t(0)}) {
      SCOPED_TRACE(std::to_string(piece) + " " + std::to_string(in_memory));
      FaultyDisk disk(real_);
      disk.SetReadPiece(piece);
      BuildOptions options;
      options.largest_held_patch = in_memory;
      options.keep_merged_lines = piece != 1;

      const BuildResult result = Build(disk, options);

      ASSERT_EQ(result.outcome, BuildOutcome::kMerged);
      EXPECT_EQ(Strings(result.staged_names), (Lines{"a.vkp", "b.vkp", "c.vkp"}));
      EXPECT_TRUE(Merged(3) == MergedBytes(3, body)) << "the merged bytes differ";
    }
  }
}

TEST_F(BuildTest, AMarkerFollowsEveryPatchEvenAfterAnEndOfTextByte) {
  tree_.Write("src/a.vkp", "a1\r\na2\x1A trailing garbage\r\n");
  tree_.Write("src/b.vkp", "b1\x1A");

  EXPECT_EQ(Strings(Build().merged_lines), (Lines{"a1", "a2", "+0", "b1", "+0"}));
}

// What a patch's end leaves open is closed in its copy, so that it carries into no patch merged
// after it; a patch that leaves nothing open is copied as ever. Staged from memory and on disk
// alike.
TEST_F(BuildTest, ACopyClosesWhatItsPatchLeavesOpen) {
  struct Case {
    const char* patch;
    Lines body;
  };
  const Case cases[] = {
      {"10: 01\r\n/* a\r\n*/\r\n", {"10: 01", "/* a", "*/", "", "+0"}},
      {"10: 01 /* open", {"10: 01 /* open", "*/", "+0"}},
      {"/* open\r\n", {"/* open", "", "*/", "+0"}},
      {"10: 01 \\", {"10: 01 \\", "", "+0"}},
      {"#pragma enable old_equal_ff\r\n#pragma disable undo\r\n10: 01",
       {"#pragma enable old_equal_ff", "#pragma disable undo", "10: 01", "+0",
        "#pragma disable old_equal_ff", "#pragma enable undo"}},
      {"#pragma enable old_equal_ff\r\n#pragma disable old_equal_ff\r\n",
       {"#pragma enable old_equal_ff", "#pragma disable old_equal_ff", "", "+0"}},
  };
  for (const uint64_t largest_held : {uint64_t{1} << 20, uint64_t{0}}) {
    for (const Case& c : cases) {
      tree_.Write("src/a.vkp", c.patch);
      tree_.Write("src/b.vkp", "20: 02\r\n");
      BuildOptions options;
      options.largest_held_patch = largest_held;
      const BuildResult result = Build(real_, options);
      ASSERT_EQ(result.outcome, BuildOutcome::kMerged) << c.patch;
      Lines body = c.body;
      body.insert(body.end(), {"20: 02", "", "+0"});
      EXPECT_EQ(Strings(result.merged_lines), body) << c.patch << " held " << largest_held;
      EXPECT_EQ(Merged(2), MergedBytes(2, body)) << c.patch << " held " << largest_held;
    }
  }
}

TEST_F(BuildTest, ReadOpenFailureShowsTheCopysPathAndWritesNothing) {
  // "П": in Windows-1251 on POSIX, where a name is any bytes; on Windows names are Unicode.
#ifdef _WIN32
  const std::string name = "П.vkp";
#else
  const std::string name = "\xCF.vkp";
#endif
  tree_.Write("src/a.vkp", "a");
  tree_.Write("src/" + name, "b");
  tree_.Write("prog/VadaZidid (2).vkp", "earlier");
  FaultyDisk disk(real_);
  disk.FailWhen(Op::kOpenRead, Spelled("Temp/" + name), IoError::kAccessDenied);
  // Only a copy staged on disk is read back.
  BuildOptions options;
  options.largest_held_patch = 0;

  const BuildResult result = Build(disk, options);

  EXPECT_EQ(result.outcome, BuildOutcome::kUnreadableCopy);
  EXPECT_EQ(FailureOf(result),
            Failure(IoError::kAccessDenied, tree_.Folder("prog") + Spelled("/Temp/" + name)));
  EXPECT_EQ(result.count, 2);
  EXPECT_EQ(result.merged_path, "");
  EXPECT_EQ(Merged(2), "earlier");
  EXPECT_TRUE(Staged().empty());
}

TEST_F(BuildTest, AFailedMergedFileWriteShowsOnlyItsFailureAndKeepsTheEarlierFile) {
  tree_.Write("src/a.vkp", "a");
  tree_.Write("prog/VadaZidid (1).vkp", "earlier");
  for (Op op : {Op::kOpenCreate, Op::kWrite, Op::kClose, Op::kRename}) {
    FaultyDisk disk(real_);
    disk.FailWhen(op, "VadaZidid", IoError::kDiskFull);

    const BuildResult result = Build(disk);

    EXPECT_EQ(result.outcome, BuildOutcome::kFailed);
    EXPECT_EQ(result.merged_path, "");
    auto [code, path] = FailureOf(result);
    EXPECT_EQ(code, IoError::kDiskFull);
    // The merged file, whatever step failed: the name the new file had of its own is gone.
    EXPECT_EQ(path, tree_.Folder("prog") + "VadaZidid (1).vkp");
    EXPECT_EQ(Merged(1), "earlier");
    EXPECT_EQ(tree_.Names("prog"), (Lines{"Temp", "Temp.lock", "VadaZidid (1).vkp"}));
    EXPECT_TRUE(Staged().empty());
  }
}

TEST_F(BuildTest, AFolderThatCannotBeEnteredEndsTheBuild) {
  tree_.Write("src/a.vkp", "a");
  tree_.Write("src/sub/b.vkp", "b");
  FaultyDisk disk(real_);
  disk.FailWhen(Op::kOpenFolder, "sub", IoError::kAccessDenied);

  const BuildResult result = Build(disk);

  EXPECT_EQ(result.outcome, BuildOutcome::kFailed);
  EXPECT_EQ(FailureOf(result), Failure(IoError::kAccessDenied, tree_.Path("src/sub")));
  EXPECT_EQ(CurrentDir(), start_dir_);
  EXPECT_TRUE(Staged().empty());
}

// A stop asked at any patch, found or staged, ends the build with nothing written and nothing
// staged; the earlier merged file of that count stays as it was.
TEST_F(BuildTest, AStopAtAnyPatchWritesNothingAndKeepsTheEarlierFile) {
  tree_.Write("src/a.vkp", "0001: 01");
  tree_.Write("src/b.vkp", std::string((size_t(1) << 20) + 1, ';'));
  tree_.Write("src/sub/c.vkp", "0003: 03");
  tree_.Write("prog/VadaZidid (3).vkp", "earlier");
  for (const bool keep_lines : {true, false}) {
    // Three patches found, then three staged.
    for (int stop_at = 1; stop_at <= 6; ++stop_at) {
      SCOPED_TRACE(std::to_string(stop_at) + (keep_lines ? " kept" : " streamed"));
      std::stop_source stop;
      int told = 0;
      BuildOptions options;
      options.keep_merged_lines = keep_lines;
      options.cancel = stop.get_token();
      options.progress = [&](const Progress&) {
        if (++told == stop_at) stop.request_stop();
      };

      const BuildResult result = BuildFromFolder(real_, folders_, tree_.Path("src"), options);

      EXPECT_EQ(result.outcome, BuildOutcome::kCancelled);
      EXPECT_EQ(told, stop_at);
      EXPECT_EQ(tree_.Read("prog/VadaZidid (3).vkp"), "earlier");
      EXPECT_EQ(tree_.Names("prog"), (Lines{"Temp", "Temp.lock", "VadaZidid (3).vkp"}));
      EXPECT_EQ(tree_.Names("prog/Temp"), Lines{});
    }
  }
}

// A build waiting for another one of the same program folder stops when asked.
TEST_F(BuildTest, AStopEndsTheWaitForAnotherBuild) {
  tree_.Write("src/a.vkp", "0001: 01");
  real_.MakeDirs(tree_.Folder("prog") + "Temp");
  std::unique_ptr<Lock> held;
  ASSERT_EQ(real_.LockFile(tree_.Path("prog/Temp.lock"), false, held), IoError::kNone);
  std::stop_source stop;
  BuildOptions options;
  options.cancel = stop.get_token();
  options.waiting = [&stop] { stop.request_stop(); };

  const BuildResult result = BuildFromFolder(real_, folders_, tree_.Path("src"), options);

  EXPECT_EQ(result.outcome, BuildOutcome::kCancelled);
  EXPECT_FALSE(tree_.Exists("prog/VadaZidid (1).vkp"));
}

}  // namespace
}  // namespace sheaf
