// Odd trees on the real file system, each merged end to end.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <memory>

#include "build_result.h"
#include "faulty_disk.h"
#include "merge/build.h"
#include "merge/merged_file.h"
#include "merged_bytes.h"
#include "real_disk.h"
#include "temp_tree.h"

namespace sheaf {
namespace {

namespace fs = std::filesystem;
using test_support::FaultyDisk;
using test_support::MergedBytes;
using test_support::Op;
using test_support::RealDisk;
using test_support::Spelled;
using test_support::Strings;
using test_support::TempTree;
using Lines = std::vector<std::string>;
using namespace std::string_literals;

struct OddCase {
  std::string name;
  std::function<void(const TempTree&)> lay;  // fills "src/"
  Lines patches;                             // the names merged, in order
  Lines body;                                // the merged file's lines after its header
  std::function<void(FaultyDisk&)> faults = [](FaultyDisk&) {};
  // The I/O failure the build must end with; IoError::kNone when it merges.
  IoError failure = IoError::kNone;
  Lines never_named = {};  // names no operation of the build may touch
};

// 50 MB in one line: every byte value but LF, CR and 0x1A, in a period that is no power of
// two, so that a piece misplaced at a buffer boundary shows.
std::string LongLine() {
  std::string period;
  for (int c = 0; c < 256; ++c) {
    if (c != '\n' && c != '\r' && c != 0x1A) period += static_cast<char>(c);
  }
  std::string line;
  line.reserve(50u << 20);
  while (line.size() + period.size() <= (50u << 20)) line += period;
  line.append(period, 0, (50u << 20) - line.size());
  return line;
}

#ifdef _WIN32
// Past MAX_PATH (260) but not by thousands of levels: Wine stops where the Unix path reaches
// Linux's PATH_MAX (4,096 bytes), though Windows takes 32,767 characters, and it resolves each
// name of a path against the Unix tree, so that a walk costs the square of its depth.
constexpr int kDeepLevels = 300;
constexpr int kDeepSourceLevels = 200;
constexpr size_t kSystemPathLimit = 260;

// "src/d/d/.../d", `levels` deep, with a patch at the top, halfway down and at the bottom.
void LayDeep(const TempTree& tree, int levels) {
  std::string path = "src";
  tree.Write(path + "/top.vkp", "top");
  for (int level = 1; level <= levels; ++level) {
    path += "/d";
    if (level == levels / 2) tree.Write(path + "/middle.vkp", "middle");
  }
  tree.Write(path + "/bottom.vkp", "bottom\r\n");
}
#else
constexpr int kDeepLevels = 3000;
constexpr int kDeepSourceLevels = 2500;
constexpr size_t kSystemPathLimit = PATH_MAX;

void MakeFifo(const TempTree& tree, const std::string& relative) {
  ASSERT_EQ(::mkfifo(tree.Path(relative).c_str(), 0644), 0);
}

// A socket file nobody listens on.
void MakeSocket(const TempTree& tree, const std::string& relative) {
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = tree.Path(relative);
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(sock);
}

void WriteHere(const char* name, std::string_view bytes) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// "src/d/d/.../d", `levels` deep, with a patch at the top, halfway down and at the bottom.
// Built with relative steps: its full paths are longer than the kernel accepts.
void LayDeep(const TempTree& tree, int levels) {
  ASSERT_EQ(::chdir(tree.Path("src").c_str()), 0);
  WriteHere("top.vkp", "top");
  for (int level = 1; level <= levels; ++level) {
    ASSERT_EQ(::mkdir("d", 0755), 0);
    ASSERT_EQ(::chdir("d"), 0);
    if (level == levels / 2) WriteHere("middle.vkp", "middle");
  }
  WriteHere("bottom.vkp", "bottom\r\n");
  ASSERT_EQ(::chdir(tree.root().c_str()), 0);
}
#endif

std::vector<OddCase> Cases() {
  const std::string long_line = LongLine();
  const auto lay_locked = [](const TempTree& t) {
    t.Write("src/a.vkp", "a");
    t.Write("src/locked/b.vkp", "b");
  };
  return {
      {"AnEmptyPatch",
       [](const TempTree& t) { t.Write("src/empty.vkp", ""); },
       {"empty.vkp"},
       {"", "+0"}},
      {"FiftyMegabytesWithoutALineBreak",
       [long_line](const TempTree& t) { t.Write("src/big.vkp", long_line); },
       {"big.vkp"},
       {long_line, "+0"}},
      {"NulLoneCrCrCrLfAndHighBytes",
       [](const TempTree& t) {
         t.Write("src/bytes.vkp", "nul\0inside\r\nlone\rcr\r\ncr\r\r\n\x80\xC0\xFF high\n\r"s);
       },
       {"bytes.vkp"},
       // The last line, a lone CR, and the marker's CR LF make CR CR LF: one empty line.
       {"nul\0inside"s, "lonecr", "cr", "\x80\xC0\xFF high", "", "+0"}},
#ifdef _WIN32
      // Cyrillic and Greek names, in UTF-8 as the engine spells them on Windows.
      {"OddNames",
       [](const TempTree& t) {
         t.Write("src/ spaced name .vkp", "spaced");
         t.Write("src/-leading.vkp", "dash");
         t.Write("src/Ελληνικά.vkp", "greek");
         t.Write("src/sub/Патч.vkp", "cyrillic");
       },
       // Bytes with ASCII letters folded to upper case, folders after their files' names.
       {" spaced name .vkp", "-leading.vkp", "Ελληνικά.vkp", "Патч.vkp"},
       {"spaced", "+0", "dash", "+0", "greek", "+0", "cyrillic", "+0"}},
#else
      {"OddNames",
       [](const TempTree& t) {
         t.Write("src/ spaced name .vkp", "spaced");
         t.Write("src/-leading.vkp", "dash");
         t.Write("src/sub/Патч.vkp", "utf-8");
         t.Write("src/sub/\xCF\xE0\xF2\xF7 1251.vkp", "windows-1251");
         t.Write("src/\xFF\xFE not utf-8.vkp", "not utf-8");
         t.Write("src/line\nbreak.vkp", "newline");
       },
       // Bytes with ASCII letters folded to upper case, folders after their files' names.
       {" spaced name .vkp", "-leading.vkp", "line\nbreak.vkp", "\xCF\xE0\xF2\xF7 1251.vkp",
        "Патч.vkp", "\xFF\xFE not utf-8.vkp"},
       {"spaced", "+0", "dash", "+0", "newline", "+0", "windows-1251", "+0", "utf-8", "+0",
        "not utf-8", "+0"}},
      {"AFifoAndASocketNamedLikePatches",
       [](const TempTree& t) {
         t.Write("src/ok.vkp", "ok");
         MakeFifo(t, "src/pipe.vkp");
         t.MakeDir("src/sub");
         MakeFifo(t, "src/sub/deeper.vkp");
         MakeSocket(t, "src/sock.vkp");
       },
       {"ok.vkp"},
       {"ok", "+0"},
       [](FaultyDisk&) {},
       IoError::kNone,
       {"pipe.vkp", "deeper.vkp", "sock.vkp"}},
      {"LoopsOfSymbolicLinks",
       [](const TempTree& t) {
         t.Write("src/sub/real.vkp", "real");
         fs::create_symlink("b.vkp", t.Path("src/a.vkp"));
         fs::create_symlink("a.vkp", t.Path("src/b.vkp"));
         fs::create_symlink("self.vkp", t.Path("src/self.vkp"));
         fs::create_directory_symlink(".", t.Path("src/here"));
         fs::create_directory_symlink("..", t.Path("src/sub/up"));
       },
       {"real.vkp"},
       {"real", "+0"},
       [](FaultyDisk&) {},
       IoError::kNone,
       {"a.vkp", "b.vkp", "self.vkp", "here", "up"}},
#endif
      {"AFolderTreeFarPastThePathLimit",
       [](const TempTree& t) { LayDeep(t, kDeepLevels); },
       {"bottom.vkp", "middle.vkp", "top.vkp"},
       {"bottom", "", "+0", "middle", "+0", "top", "+0"}},
      // Deeper than the walk keeps handles open: the folders above are opened again from the
      // top for the subfolders they still hold.
      {"SubfoldersLeftAboveATreeDeeperThanTheHandlesHeld",
       [](const TempTree& t) {
         std::string path = "src";
         for (int level = 1; level <= 150; ++level) {
           if (level % 50 == 1) t.Write(path + "/z/z" + std::to_string(level) + ".vkp", "z");
           path += "/d";
         }
         t.Write(path + "/bottom.vkp", "bottom");
       },
       {"bottom.vkp", "z1.vkp", "z101.vkp", "z51.vkp"},
       {"bottom", "+0", "z", "+0", "z", "+0", "z", "+0"}},
      {"AFolderThatCannotBeEntered",
       lay_locked,
       {},
       {},
       [](FaultyDisk& d) { d.FailWhen(Op::kOpenFolder, "locked", IoError::kAccessDenied); },
       IoError::kAccessDenied},
      {"AFolderThatCannotBeListed",
       lay_locked,
       {},
       {},
       [](FaultyDisk& d) { d.FailWhen(Op::kList, "locked", IoError::kAccessDenied); },
       IoError::kAccessDenied},
      {"APatchThatCannotBeRead",
       [](const TempTree& t) {
         t.Write("src/a.vkp", "a");
         t.Write("src/secret.vkp", "secret");
       },
       {},
       {},
       [](FaultyDisk& d) { d.FailWhen(Op::kReadFile, "secret.vkp", IoError::kAccessDenied); },
       IoError::kAccessDenied},
  };
}

TEST(OddInputTest, EachOddTreeMergesExactlyOrFailsCleanly) {
  for (const OddCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    tree.MakeDir("prog");
    tree.MakeDir("src");
    c.lay(tree);
    const std::string start_dir = TempTree::CurrentDir();
    RealDisk real;
    const ProgramFolders folders{.program = tree.Folder("prog")};
    FaultyDisk disk(real);
    c.faults(disk);

    const BuildResult result = BuildFromFolder(disk, folders, tree.Path("src"), {});

    EXPECT_EQ(result.outcome,
              c.failure == IoError::kNone ? BuildOutcome::kMerged : BuildOutcome::kFailed);
    EXPECT_EQ(test_support::FailureOf(result).first, c.failure);
    EXPECT_EQ(tree.Names("prog/Temp"), Lines{});
    if (c.failure == IoError::kNone) {
      const std::string name = MergedFileName(std::to_string(c.patches.size()));
      EXPECT_EQ(Strings(result.staged_names), c.patches);
      EXPECT_EQ(tree.Names("prog"), (Lines{"Temp", "Temp.lock", name}));
      EXPECT_EQ(TempTree::CurrentDir(), start_dir) << "the build moved the current directory";
      const std::string merged = tree.Read("prog/" + name);
      const std::string expected = MergedBytes(static_cast<int>(c.patches.size()), c.body);
      EXPECT_EQ(merged.size(), expected.size());
      const auto [differs, unused] =
          std::mismatch(merged.begin(), merged.end(), expected.begin(), expected.end());
      EXPECT_EQ(differs - merged.begin(), static_cast<ptrdiff_t>(merged.size()))
          << "the merged file differs at this offset";
    } else {
      EXPECT_EQ(tree.Names("prog"), (Lines{"Temp", "Temp.lock"}));
    }
    for (const std::string& name : c.never_named) {
      for (const std::string& entry : disk.log()) {
        EXPECT_FALSE(entry.ends_with(std::string(kSeparator) + name) || entry.ends_with(" " + name))
            << entry;
      }
    }
  }
}

TEST(OddInputTest, ASourceFolderPathLongerThanTheKernelTakesMerges) {
  TempTree tree;
  tree.MakeDir("prog");
  tree.MakeDir("src");
  LayDeep(tree, kDeepLevels);
  std::string source = tree.Path("src");
  for (int level = 0; level < kDeepSourceLevels; ++level) source += Spelled("/d");
  ASSERT_GT(source.size(), kSystemPathLimit);
  RealDisk disk;
  const ProgramFolders folders{.program = tree.Folder("prog")};
  const std::string start_dir = TempTree::CurrentDir();

  const BuildResult result = BuildFromFolder(disk, folders, source + std::string(kSeparator), {});

  EXPECT_EQ(result.outcome, BuildOutcome::kMerged);
  EXPECT_EQ(Strings(result.staged_names), Lines{"bottom.vkp"});
  EXPECT_EQ(tree.Read("prog/" + MergedFileName("1")), MergedBytes(1, {"bottom", "", "+0"}));
  EXPECT_EQ(TempTree::CurrentDir(), start_dir) << "the build moved the current directory";
}

TEST(OddInputTest, EveryFileOperationTakesPathsLongerThanTheKernelDoes) {
  bool at_source = false;
  TempTree tree;
  std::string deep = tree.Path("");
  for (int level = 0; level < kDeepSourceLevels; ++level) deep += Spelled("/d");
  ASSERT_GT(deep.size(), kSystemPathLimit);
  RealDisk disk;

  ASSERT_EQ(disk.MakeDirs(deep), IoError::kNone);
  std::unique_ptr<File> file;
  ASSERT_EQ(disk.Open(deep + Spelled("/a.vkp"), OpenMode::kCreate, file), IoError::kNone);
  ASSERT_EQ(file->Write("a\x1A", 2), IoError::kNone);
  ASSERT_EQ(file->Truncate(1), IoError::kNone);
  ASSERT_EQ(file->Sync(), IoError::kNone);
  ASSERT_EQ(file->Close(), IoError::kNone);
  std::unique_ptr<Folder> folder;
  ASSERT_EQ(disk.OpenFolder(deep, folder), IoError::kNone);
  EXPECT_EQ(folder->CopyIn(*folder, "a.vkp", "b.vkp", at_source), IoError::kNone);
  EXPECT_EQ(folder->CopyIn(*folder, "a.vkp", "b.vkp", at_source), IoError::kFileExists);
  EXPECT_EQ(disk.Rename(deep + Spelled("/b.vkp"), deep + Spelled("/c.vkp")), IoError::kNone);
  EXPECT_EQ(folder->ClearReadOnly("c.vkp"), IoError::kNone);
  EXPECT_EQ(disk.SyncFolder(deep), IoError::kNone);
  std::unique_ptr<Lock> lock;
  EXPECT_EQ(disk.LockFile(deep + Spelled("/x.lock"), false, lock), IoError::kNone);
  EXPECT_EQ(disk.DeleteFile(deep + Spelled("/x.lock")), IoError::kNone);
  std::vector<DirEntry> entries;
  EXPECT_EQ(disk.List(deep + Spelled("/"), "*.vkp", attr::kAnyFile, ListDetail::kFull, entries),
            IoError::kNone);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name + entries[1].name, "a.vkpc.vkp");
  EXPECT_EQ(entries[1].size, 1u);
  EXPECT_EQ(disk.DeleteFile(deep + Spelled("/a.vkp")), IoError::kNone);
  EXPECT_EQ(disk.DeleteFile(deep + Spelled("/a.vkp")), IoError::kFileNotFound);

  // A tree this deep is walked and read from its root, and its real path is told.
  std::unique_ptr<Folder> tree_root;
  ASSERT_EQ(disk.OpenTree(tree.Path(""), tree_root), IoError::kNone);
  std::string relative = deep.substr(tree.Path("").size() + 1) + Spelled("/c.vkp");
  std::string bytes;
  bool fits = false;
  EXPECT_EQ(tree_root->ReadFile(relative, 10, bytes, fits), IoError::kNone);
  EXPECT_EQ(bytes, "a");
  std::unique_ptr<Folder> deep_folder;
  ASSERT_EQ(tree_root->OpenFolder(deep.substr(tree.Path("").size() + 1), deep_folder),
            IoError::kNone);
  std::string real;
  EXPECT_EQ(deep_folder->RealPath(real), IoError::kNone);
  EXPECT_TRUE(real == deep) << "the deep folder is spelled otherwise";
}

}  // namespace
}  // namespace sheaf
