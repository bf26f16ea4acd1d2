/*
 * Exercises the build that copies .vkp patches found under a source tree into the program folder's
 * Temp folder, merges them into a numbered VadaZidid file and fills a report with names, lines,
 * counts and messages. Each test lays files in a TempTree and runs BuildFromFolder or
 * BuildFromProgramFolder. They run through a PosixDisk rooted at prog/, or a FaultyDisk wrapping
 * it that fails chosen operations. Results are read from the RecordingReport, the merged bytes
 * that MergedBytes predicts, what is left in Temp and the current directory the walk ends in.
 * Failures surface either as a thrown IoFailure with a code or as a BuildOutcome plus an error
 * message.
 */
#include "build.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>

#include "faulty_disk.h"
#include "io_failure.h"
#include "merged_bytes.h"
#include "merged_file.h"
#include "posix_disk.h"
#include "recording_report.h"
#include "temp_tree.h"

namespace sheaf {
namespace {

using testing::FaultyDisk;
using testing::MergedBytes;
using testing::Op;
using testing::RecordingReport;
using testing::TempTree;
using Lines = std::vector<std::string>;

// The success message the report must get as its only information message.
const std::string kSuccess = "Патчи были успешно собраны";
// The label the report gets beside the patch count.
const std::string kFound = "Найдено патчей:";

// A program folder "prog/" and a source tree "src/" in one temporary folder.
class BuildTest : public ::testing::Test {
 protected:
  // real_ is rooted at tree_'s prog folder, so tree_ must be declared before real_. Members are
  // built in declaration order, and reordering them would build real_ from a tree that does not
  // exist yet.
  BuildTest() : real_(tree_.Folder("prog")) {
    tree_.MakeDir("prog");
    tree_.MakeDir("src");
  }

  BuildResult Build(Disk& disk) { return BuildFromFolder(disk, report_, tree_.Path("src")); }
  BuildResult Build() { return Build(real_); }

  // Expects the build to raise the I/O failure with `code`.
  void ExpectFailure(Disk& disk, int code) {
    try {
      Build(disk);
      ADD_FAILURE() << "no I/O failure raised";
    } catch (const IoFailure& failure) {
      EXPECT_EQ(failure.code(), code);
    }
  }

  // The merged file named for count, for example "VadaZidid (3).vkp" for 3.
  std::string Merged(int count) {
    return tree_.Read("prog/" + MergedFileName(std::to_string(count)));
  }
  Lines Staged() { return tree_.Names("prog/Temp"); }
  // The build changes directory while it walks, and several tests check where it leaves the
  // process.
  std::string CurrentDir() { return std::filesystem::current_path().string(); }

  TempTree tree_;
  PosixDisk real_;
  RecordingReport report_;
};

TEST_F(BuildTest, FlattensTheTreeAndMergesInListingOrder) {
  tree_.Write("src/b.vkp", "; second\r\n+100\r\n0001: 00 11\r\n");
  // a.vkp sits deeper than b.vkp yet is reported first. C.VKP's upper-case extension still counts
  // as a patch, and readme.txt is left out.
  tree_.Write("src/sub/a.vkp", "0002: 01 02");  // no line break at the end
  tree_.Write("src/sub/deeper/C.VKP", "");
  tree_.Write("src/sub/readme.txt", "not a patch");

  const BuildResult result = Build();

  EXPECT_EQ(result.outcome, BuildOutcome::kMerged);
  EXPECT_EQ(result.merged_path, tree_.Folder("prog") + "VadaZidid (3).vkp");
  EXPECT_EQ(report_.Names(), (Lines{"a.vkp", "b.vkp", "C.VKP"}));
  // Every patch's lines are followed by a "+0" marker. a.vkp has no final line break, so "+0"
  // comes straight after its text. b.vkp ends with CRLF, which yields an empty line before its
  // marker. The empty C.VKP yields one empty line and "+0".
  const Lines body = {"0002: 01 02", "+0", "; second", "+100", "0001: 00 11", "", "+0", "", "+0"};
  EXPECT_EQ(report_.Lines(), body);
  EXPECT_EQ(Merged(3), MergedBytes(3, body));
  EXPECT_EQ(report_.found, kFound);
  EXPECT_EQ(report_.count, "3");
  EXPECT_EQ(
      report_.messages,
      (std::vector<std::pair<MessageKind, std::string>>{{MessageKind::kInformation, kSuccess}}));
  EXPECT_TRUE(Staged().empty());
  EXPECT_EQ(CurrentDir(), tree_.Path("src"));
  EXPECT_EQ(tree_.Read("src/sub/a.vkp"), "0002: 01 02");  // sources untouched
}

TEST_F(BuildTest, SkipsHiddenSystemLinkedAndDotEntries) {
  tree_.Write("src/ok.vkp", "ok");
  tree_.Write("src/.hidden.vkp", "hidden");
  tree_.Write("src/.git/in-dot-folder.vkp", "dot");
  tree_.Write("src/folder.vkp/inside.vkp", "inside");
  tree_.Write("outside/linked.vkp", "linked");
  // Together with the lines below, lays a link to a file, a link to a folder, a pipe and a socket,
  // all but the folder link named like patches, for the build to skip.
  std::filesystem::create_symlink(tree_.Path("outside/linked.vkp"), tree_.Path("src/link.vkp"));
  std::filesystem::create_directory_symlink(tree_.Path("outside"), tree_.Path("src/linkdir"));
  ASSERT_EQ(::mkfifo(tree_.Path("src/pipe.vkp").c_str(), 0644), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = tree_.Path("src/sock.vkp");
  // sun_path is a fixed array. The path must leave room for the terminator, which the zeroed
  // address already supplies after copy.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  Build();
  ::close(sock);

  // Kept: the plain ok.vkp, and inside.vkp from within the folder named folder.vkp, which is
  // walked into but not taken as a patch. Hidden files, dot folders, links, the pipe and the
  // socket are all skipped.
  EXPECT_EQ(report_.Names(), (Lines{"inside.vkp", "ok.vkp"}));
  EXPECT_EQ(report_.count, "2");
}

TEST_F(BuildTest, SameNameInTwoFoldersMergesTheFirstStagedOnceAndSaysSo) {
  tree_.Write("src/x.vkp", "top");
  tree_.Write("src/a/x.vkp", "nested");
  tree_.Write("src/b/y.vkp", "y");

  Build();

  EXPECT_EQ(report_.Names(), (Lines{"x.vkp", "y.vkp"}));
  // Only the top-level x.vkp's text "top" is merged; the nested x.vkp with "nested" is dropped, so
  // the count stays 2.
  EXPECT_EQ(report_.Lines(), (Lines{"top", "+0", "y", "+0"}));
  EXPECT_EQ(report_.count, "2");
  EXPECT_EQ(Merged(2), MergedBytes(2, report_.Lines()));
  EXPECT_FALSE(tree_.Exists("prog/VadaZidid (3).vkp"));
}

TEST_F(BuildTest, NothingFoundSaysSoForEachCommand) {
  tree_.Write("src/readme.txt", "x");
  // Stale report contents must be cleared even when the build finds nothing.
  report_.names.Add("stale");
  report_.lines.Add("stale");
  report_.found = report_.count = "stale";

  EXPECT_EQ(Build().outcome, BuildOutcome::kNothingFound);
  EXPECT_EQ(report_.messages, (std::vector<std::pair<MessageKind, std::string>>{
                                  {MessageKind::kPlain, "В выбранной директории нет vkp патчей"}}));
  EXPECT_TRUE(report_.names.Empty());
  EXPECT_TRUE(report_.lines.Empty());
  EXPECT_EQ(report_.found + report_.count, "");

  report_.messages.clear();
  // The doubled separator still names prog/Patches.
  tree_.MakeDir("prog//Patches");
  EXPECT_EQ(BuildFromProgramFolder(real_, report_).outcome, BuildOutcome::kNothingFound);
  EXPECT_EQ(report_.messages, (std::vector<std::pair<MessageKind, std::string>>{
                                  {MessageKind::kPlain, "В папке Patches нет vkp патчей"}}));
  // Even a build that finds nothing leaves the staging folder and its lock file behind.
  EXPECT_EQ(tree_.Names("prog"), (Lines{"Patches", "Temp", "Temp.lock"}));
}

TEST_F(BuildTest, AMissingOrEmptySourceFolderFailsBeforeStaging) {
  report_.names.Add("stale");
  for (const auto& [path, code] :
       std::vector<std::pair<std::string, int>>{{tree_.Path("none"), 2}, {"", 3}}) {
    try {
      BuildFromFolder(real_, report_, path);
      ADD_FAILURE() << "no failure for '" << path << "'";
    } catch (const IoFailure& failure) {
      EXPECT_EQ(failure.code(), code);
    }
    EXPECT_TRUE(report_.names.Empty());
    EXPECT_TRUE(report_.messages.empty());
  }
  EXPECT_EQ(IoFailure(2).what(), std::string("File not found."));
}

TEST_F(BuildTest, APathWithATrailingSeparatorNamesTheSameFolder) {
  tree_.Write("src/sub/p.vkp", "p");
  // The trailing separator names the same folder, and the walk still ends with the current
  // directory at src itself.
  BuildFromFolder(real_, report_, tree_.Path("src") + "/");
  EXPECT_EQ(report_.Names(), Lines{"p.vkp"});
  EXPECT_EQ(CurrentDir(), tree_.Path("src"));
}

TEST_F(BuildTest, TheProgramFolderAsSourceMergesEarlierOutputToo) {
  tree_.Write("prog/Patches/p.vkp", "p");
  tree_.Write("prog/VadaZidid (1).vkp", "earlier");
  // BuildFromProgramFolder walks only prog/Patches, so the earlier merged output is not read.
  BuildFromProgramFolder(real_, report_);
  EXPECT_EQ(report_.Names(), Lines{"p.vkp"});
  EXPECT_EQ(CurrentDir(), tree_.Path("prog/Patches"));

  // Naming prog itself walks the whole program folder, so the earlier VadaZidid (1).vkp is read as
  // a patch. With 2 patches the new file is (2).
  BuildFromFolder(real_, report_, tree_.Path("prog"));
  EXPECT_EQ(report_.Names(), (Lines{"p.vkp", "VadaZidid (1).vkp"}));
  EXPECT_TRUE(tree_.Exists("prog/VadaZidid (2).vkp"));
}

TEST_F(BuildTest, StagingLeftoversAreNeitherMergedNorInTheWay) {
  tree_.Write("prog/Temp/old.vkp", "old\r\n\r\n+0\r\n");
  tree_.Write("prog/Temp/p.vkp", "stale copy");
  tree_.Write("prog/Temp/junk.txt", "junk");
  tree_.MakeDir("prog/Temp/keep");
  tree_.Write("src/p.vkp", "fresh");

  Build();

  // Files left in Temp are removed without being merged, and the stale p.vkp gives way to the
  // fresh copy. The folder keep is not the build's to remove.
  EXPECT_EQ(report_.Names(), Lines{"p.vkp"});
  EXPECT_EQ(report_.Lines(), (Lines{"fresh", "+0"}));
  EXPECT_EQ(Staged(), Lines{"keep"});
}

TEST_F(BuildTest, AReadOnlyPatchMergesAndStaysReadOnly) {
  tree_.Write("src/ro.vkp", "ro\r\n");
  ::chmod(tree_.Path("src/ro.vkp").c_str(), 0444);
  FaultyDisk disk(real_);  // refuses to write a read-only file

  Build(disk);

  // The source's one CRLF line yields "ro" and an empty line before the marker.
  EXPECT_EQ(report_.Lines(), (Lines{"ro", "", "+0"}));
  struct stat st;
  ::stat(tree_.Path("src/ro.vkp").c_str(), &st);
  // The source keeps its 0444 mode and its bytes, so nothing the build writes lands on the source.
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  EXPECT_EQ(tree_.Read("src/ro.vkp"), "ro\r\n");
}

TEST_F(BuildTest, AFailedCopyEndsTheBuildAndDropsNothingSilently) {
  tree_.Write("src/a.vkp", "a");
  tree_.Write("src/b.vkp", "b");
  FaultyDisk disk(real_);
  // Copying b.vkp into Temp fails after a.vkp has been copied.
  disk.FailWhen(Op::kCopyFile, "b.vkp", err::kAccessDenied);

  ExpectFailure(disk, err::kAccessDenied);

  // The copy already made is removed, and no merged file appears in prog.
  EXPECT_TRUE(Staged().empty());
  EXPECT_EQ(tree_.Names("prog"), (Lines{"Temp", "Temp.lock"}));
}

TEST_F(BuildTest, AMarkerFollowsEveryPatchEvenAfterAnEndOfTextByte) {
  tree_.Write("src/a.vkp", "a1\r\na2\x1A trailing garbage\r\n");
  tree_.Write("src/b.vkp", "b1\x1A");

  Build();

  // Reading stops at the 0x1A byte: the rest of a2's line and anything after it are dropped. The
  // marker still follows each patch.
  EXPECT_EQ(report_.Lines(), (Lines{"a1", "a2", "+0", "b1", "+0"}));
}

TEST_F(BuildTest, ReadOpenFailureShowsTheCopysPathAndWritesNothing) {
  tree_.Write("src/a.vkp", "a");
  // Written as the single byte 0xCF, so the file name is not valid UTF-8.
  tree_.Write("src/\xCF.vkp", "b");  // "П" in Windows-1251
  tree_.Write("prog/VadaZidid (2).vkp", "earlier");
  FaultyDisk disk(real_);
  disk.FailWhen(Op::kOpenRead, "Temp/\xCF.vkp", err::kAccessDenied);

  // Opening the staged copy for reading fails. The build returns kReadError instead of throwing.
  EXPECT_EQ(Build(disk).outcome, BuildOutcome::kReadError);

  EXPECT_EQ(report_.messages,
            (std::vector<std::pair<MessageKind, std::string>>{
                {MessageKind::kError,
                 "Ошибка доступа к файлу " + tree_.Folder("prog") + "/Temp/П.vkp"}}));
  // Two patches would make the file (2); the existing one keeps its bytes.
  EXPECT_EQ(Merged(2), "earlier");
  EXPECT_TRUE(Staged().empty());
}

TEST_F(BuildTest, AFailedMergedFileWriteShowsOnlyItsFailureAndKeepsTheEarlierFile) {
  tree_.Write("src/a.vkp", "a");
  tree_.Write("prog/VadaZidid (1).vkp", "earlier");
  // Each of the four steps of writing the merged file fails in turn with disk full. With one patch
  // the build aims at the existing VadaZidid (1).vkp.
  for (Op op : {Op::kOpenCreate, Op::kWrite, Op::kClose, Op::kRename}) {
    FaultyDisk disk(real_);
    disk.FailWhen(op, "VadaZidid", err::kDiskFull);
    report_.messages.clear();

    ExpectFailure(disk, err::kDiskFull);

    EXPECT_TRUE(report_.messages.empty());
    EXPECT_EQ(Merged(1), "earlier");
    // Neither a new nor a partly written file is left beside the earlier one, and no message is
    // added.
    EXPECT_EQ(tree_.Names("prog"), (Lines{"Temp", "Temp.lock", "VadaZidid (1).vkp"}));
    EXPECT_TRUE(Staged().empty());
  }
}

TEST_F(BuildTest, AFailedChangeOfDirectoryInTheWalkEndsTheBuild) {
  tree_.Write("src/a.vkp", "a");
  tree_.Write("src/sub/b.vkp", "b");
  FaultyDisk disk(real_);
  // Fails the step back up out of src/sub, after sub has been entered.
  disk.FailWhen(Op::kChangeDir, "..", err::kAccessDenied);

  ExpectFailure(disk, err::kAccessDenied);

  // The walk stops where the failure struck, leaving the current directory in src/sub. Temp is
  // still emptied.
  EXPECT_EQ(CurrentDir(), tree_.Path("src/sub"));
  EXPECT_TRUE(Staged().empty());
}

}  // namespace
}  // namespace sheaf
