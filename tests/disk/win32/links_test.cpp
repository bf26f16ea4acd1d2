// Real links beside and inside what the build reads and writes: under Wine the Linux host's
// symbolic links, which Wine follows where Windows would open the link itself and shows as
// reparse points in listings of folders only; on Windows symbolic links. Either way none is
// followed out of a folder, written, locked or deleted through.
#include <gtest/gtest.h>

#include <functional>

#include "base/windows_api.h"
#include "build_result.h"
#include "call_cases.h"
#include "host_links.h"
#include "io_error_printer.h"
#include "merge/build.h"
#include "merge/merged_file.h"
#include "real_disk.h"
#include "win32/temp_folder.h"

namespace sheaf {
namespace {

using test_support::FailureOf;
using test_support::MakeLink;
using test_support::RealDisk;
using test_support::Strings;
using Lines = std::vector<std::string>;

std::wstring Wide(const std::string& utf8) {
  std::wstring wide;
  Widen(utf8, wide);
  return wide;
}

class LinksTest : public ::testing::Test {
 protected:
  std::string At(std::string_view relative) const {
    return temp_.path() + "\\" + std::string(relative);
  }
  std::wstring WideAt(std::wstring_view relative) const { return JoinName(temp_.wide(), relative); }
  bool Exists(std::wstring_view relative) const {
    return GetFileAttributesW(ForSystem(WideAt(relative)).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  // Makes `link` a link to `target`, both beneath the folder; skips the test where the system
  // lets no links be made.
  void Link(std::wstring_view target, std::wstring_view link, bool folder) {
    if (!MakeLink(WideAt(target), WideAt(link), folder)) {
      GTEST_SKIP() << "no symbolic link can be made here";
    }
  }
  std::unique_ptr<Folder> Opened(const std::string& path) {
    std::unique_ptr<Folder> folder;
    EXPECT_EQ(disk_.OpenFolder(path, folder), IoError::kNone) << path;
    return folder;
  }

  TempFolder temp_;
  Win32Disk disk_;
};

// Every call given a link, to a file, to a folder or to nothing, refuses it or leaves it alone;
// what it points at stays as it was, and nothing is made where a link to nothing points. Deleting
// is refused too, unlike on POSIX, where a link goes as a name: through a Linux link Wine deletes
// the target.
TEST_F(LinksTest, NoCallFollowsALink) {
  bool at_source = false;
  PutFile(WideAt(L"victim.txt"), "keep me");
  ASSERT_TRUE(SetFileAttributesW(WideAt(L"victim.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  PutFile(WideAt(L"source.vkp"), "new");
  ASSERT_EQ(disk_.MakeDirs(At("victims")), IoError::kNone);
  PutFile(WideAt(L"victims\\v.vkp"), "keep me too");
  ASSERT_EQ(disk_.MakeDirs(At("in")), IoError::kNone);
  Link(L"victim.txt", L"in\\link.vkp", false);
  Link(L"victims", L"in\\folder", true);
  Link(L"gone", L"in\\dangling.vkp", false);
  const auto in = Opened(At("in"));
  const auto top = Opened(temp_.path());
  ASSERT_TRUE(in && top);
  std::unique_ptr<File> file;
  std::unique_ptr<Folder> folder;
  std::unique_ptr<Lock> lock;
  std::string bytes;
  bool fits = true;

  test_support::ExpectCodes({
      {"read a link", IoError::kAccessDenied,
       [&] { return in->Open("link.vkp", OpenMode::kRead, file); }},
      {"update a link", IoError::kAccessDenied,
       [&] { return in->Open("link.vkp", OpenMode::kUpdate, file); }},
      {"read a link whole", IoError::kAccessDenied,
       [&] { return in->ReadFile("link.vkp", 100, bytes, fits); }},
      {"create onto a link to nothing", IoError::kFileExists,
       [&] { return in->Open("dangling.vkp", OpenMode::kCreate, file); }},
      {"copy onto a link to nothing", IoError::kFileExists,
       [&] { return in->CopyIn(*top, "source.vkp", "dangling.vkp", at_source); }},
      {"copy a link", IoError::kAccessDenied,
       [&] { return top->CopyIn(*in, "link.vkp", "copy.vkp", at_source); }},
      {"clear a link's read-only bit", IoError::kAccessDenied,
       [&] { return in->ClearReadOnly("link.vkp"); }},
      {"delete a link", IoError::kAccessDenied, [&] { return in->DeleteFile("link.vkp"); }},
      {"delete a link to a folder", IoError::kAccessDenied,
       [&] { return in->DeleteFile("folder"); }},
      {"enter a link", IoError::kPathNotFound, [&] { return in->OpenFolder("folder", folder); }},
      {"read through a link", IoError::kAccessDenied,
       [&] { return in->ReadFile("folder\\v.vkp", 100, bytes, fits); }},
      {"open through a link", IoError::kAccessDenied,
       [&] { return top->Open("in\\folder\\v.vkp", OpenMode::kRead, file); }},
      {"copy through a link", IoError::kAccessDenied,
       [&] { return top->CopyIn(*in, "folder\\v.vkp", "stolen.vkp", at_source); }},
      {"disk: update a link", IoError::kAccessDenied,
       [&] { return disk_.Open(At("in\\link.vkp"), OpenMode::kUpdate, file); }},
      {"disk: create onto a link to nothing", IoError::kFileExists,
       [&] { return disk_.Open(At("in\\dangling.vkp"), OpenMode::kCreate, file); }},
      {"disk: delete a link", IoError::kAccessDenied,
       [&] { return disk_.DeleteFile(At("in\\link.vkp")); }},
      {"disk: rename onto a link", IoError::kAccessDenied,
       [&] { return disk_.Rename(At("source.vkp"), At("in\\link.vkp")); }},
      {"disk: rename a link", IoError::kAccessDenied,
       [&] { return disk_.Rename(At("in\\link.vkp"), At("moved.vkp")); }},
      {"disk: open a link as a folder", IoError::kAccessDenied,
       [&] { return disk_.OpenFolder(At("in\\folder"), folder); }},
      {"disk: lock through a link", IoError::kAccessDenied,
       [&] { return disk_.LockFile(At("in\\link.vkp"), false, lock); }},
      {"disk: lock through a link to nothing", IoError::kAccessDenied,
       [&] { return disk_.LockFile(At("in\\dangling.vkp"), false, lock); }},
  });
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(folder, nullptr);
  EXPECT_EQ(lock, nullptr);
  EXPECT_EQ(bytes, "");

  EXPECT_EQ(FileBytes(WideAt(L"victim.txt")), "keep me");
  EXPECT_TRUE(GetFileAttributesW(WideAt(L"victim.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(FileBytes(WideAt(L"victims\\v.vkp")), "keep me too");
  EXPECT_EQ(FileBytes(WideAt(L"source.vkp")), "new");
  for (const wchar_t* name : {L"gone", L"moved.vkp", L"copy.vkp", L"stolen.vkp"}) {
    EXPECT_FALSE(Exists(name)) << Narrow(name);
  }
  // The folder the user names may itself be a link: it is followed, as the system resolves it.
  ASSERT_EQ(disk_.OpenTree(At("in\\folder"), folder), IoError::kNone);
  std::string real;
  ASSERT_EQ(folder->RealPath(real), IoError::kNone);
  EXPECT_EQ(real, At("victims"));
}

// The build's own names in the program folder as links to what is the user's: each stops the
// build with "File access denied." before anything is deleted, written or made through it.
TEST_F(LinksTest, ABuildRefusesItsOwnNamesAsLinks) {
  const struct {
    const wchar_t* name;
    const wchar_t* target;
    bool folder;
    const char* failed;  // the path the build names, after the program folder's
  } cases[] = {
      {L"Temp", L"mine", true, "Temp"},
      {L"Temp.lock", L"mine\\letter.txt", false, "Temp.lock"},
      {L"Temp.lock", L"mine\\made.lock", false, "Temp.lock"},
      {L"VadaZidid (2).vkp", L"mine\\letter.txt", false, "VadaZidid (2).vkp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.name) + " -> " + Narrow(c.target));
    TempFolder temp;
    const auto at = [&temp](const wchar_t* relative) { return JoinName(temp.wide(), relative); };
    Win32Disk disk;
    const ProgramFolders folders{.program = temp.path() + "\\prog\\"};
    for (const char* folder : {"\\prog", "\\src\\sub", "\\mine"}) {
      ASSERT_EQ(disk.MakeDirs(temp.path() + folder), IoError::kNone);
    }
    PutFile(at(L"src\\a.vkp"), "a");
    PutFile(at(L"src\\sub\\b.vkp"), "b");
    PutFile(at(L"mine\\letter.txt"), "dear user");
    PutFile(at(L"mine\\keep.vkp"), "a patch of my own");
    if (!MakeLink(at(c.target), JoinName(at(L"prog"), c.name), c.folder)) {
      GTEST_SKIP() << "no symbolic link can be made here";
    }

    const BuildResult result = BuildFromFolder(disk, folders, temp.path() + "\\src", {});

    EXPECT_EQ(result.outcome, BuildOutcome::kFailed);
    EXPECT_EQ(FailureOf(result),
              std::make_pair(IoError::kAccessDenied, temp.path() + "\\prog\\" + c.failed));
    EXPECT_EQ(FileBytes(at(L"mine\\letter.txt")), "dear user");
    EXPECT_EQ(FileBytes(at(L"mine\\keep.vkp")), "a patch of my own");
    EXPECT_EQ(GetFileAttributesW(at(L"mine\\made.lock").c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

// A folder of the tree swapped for a link to a folder outside it and back, over and over, by
// another process while it is read and while builds run: a read may find the folder missing or
// refuse it, a build may miss it or stop, but none ever names or reads a patch from outside.
TEST_F(LinksTest, AFolderSwappedForALinkNeverLendsAPatch) {
  Win32Disk disk;
  const ProgramFolders folders{.program = temp_.path() + "\\prog\\"};
  for (const char* folder : {"prog", "src\\sub", "outside"}) {
    ASSERT_EQ(disk.MakeDirs(At(folder)), IoError::kNone);
  }
  PutFile(WideAt(L"src\\a.vkp"), "inside");
  // Outside, the same names as inside and one of its own.
  for (const wchar_t* name : {L"b1.vkp", L"b2.vkp", L"b3.vkp", L"b4.vkp"}) {
    PutFile(WideAt(L"src\\sub\\") + name, "inside");
    PutFile(WideAt(L"outside\\") + name, "OUTSIDE");
  }
  PutFile(WideAt(L"outside\\outside.vkp"), "OUTSIDE");
  test_support::LinkSwapper swapper(WideAt(L"src\\sub"), WideAt(L"outside"));
  if (!swapper.running()) GTEST_SKIP() << "no symbolic link can be made here";

  // From a fresh root each time, so that every read and entry opens the folder anew; a build
  // opens it once.
  for (int turn = 0; turn < 400; ++turn) {
    std::unique_ptr<Folder> root;
    ASSERT_EQ(disk.OpenTree(At("src"), root), IoError::kNone);
    std::string bytes;
    bool fits = false;
    if (root->ReadFile("sub\\b1.vkp", 100, bytes, fits) == IoError::kNone) {
      EXPECT_EQ(bytes, "inside") << "turn " << turn;
    }
    std::unique_ptr<Folder> sub;
    std::vector<DirEntry> entries;
    if (root->OpenFolder("sub", sub) == IoError::kNone &&
        sub->List("*", attr::kAnyFile, ListDetail::kKind, entries) == IoError::kNone) {
      for (const DirEntry& entry : entries) EXPECT_NE(entry.name, "outside.vkp") << "turn " << turn;
    }
  }
  BuildOptions options;
  options.keep_merged_lines = true;
  for (int build = 0; build < 40; ++build) {
    SCOPED_TRACE("build " + std::to_string(build));
    const BuildResult result = BuildFromFolder(disk, folders, temp_.path() + "\\src", options);
    for (const std::string& name : Strings(result.staged_names)) EXPECT_NE(name, "outside.vkp");
    EXPECT_EQ(FailureOf(result).second.find("outside"), std::string::npos);
    for (const std::string& line : Strings(result.merged_lines)) EXPECT_NE(line, "OUTSIDE");
    if (result.outcome == BuildOutcome::kMerged) {
      EXPECT_EQ(FileBytes(Wide(result.merged_path)).find("OUTSIDE"), std::string::npos);
      DeleteFileW(ForSystem(Wide(result.merged_path)).c_str());
    }
  }
}

}  // namespace
}  // namespace sheaf
