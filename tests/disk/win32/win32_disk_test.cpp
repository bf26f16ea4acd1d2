/*
 * Tests Win32Disk and its folders against the real file system, in a fresh TempFolder for each
 * test. They cover attribute filters and long-name matching in listings, the program's error code
 * for each refused call, and names relative to an open folder that must stay inside it. They also
 * cover device names and long paths reached through the "\\?\" prefix, the opens a deep tree
 * costs, file modes, locks between handles and between processes, and 64-bit sizes. Win32DiskTest
 * gives UTF-8 and wide paths in the temporary folder, along with helpers that list names or read a
 * File to its end.
 */
#include "disk/win32/win32_disk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/windows_api.h"
#include "build_result.h"
#include "call_cases.h"
#include "disk/names.h"
#include "disk/program_folders.h"
#include "disk/win32/wide_path.h"
#include "io_error_printer.h"
#include "merge/build.h"
#include "whole_reads.h"
#include "win32/lock_holder.h"
#include "win32/temp_folder.h"
// After <windows.h>, which it needs.
#include <winioctl.h>
#include <winternl.h>

namespace sheaf {
namespace {

using test_support::LockHolder;

// These handles share every kind of access, so opening them never causes a sharing violation with
// the disk's own handles.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class Win32DiskTest : public ::testing::Test {
 protected:
  // UTF-8 path of `name` in the temporary folder.
  std::string At(std::string_view name) const { return temp_.path() + "\\" + std::string(name); }
  std::wstring WideAt(std::wstring_view name) const { return JoinName(temp_.wide(), name); }

  // Lists with ListDetail::kFull and keeps only the names, in the order List gave them; a failed
  // List is recorded as a failure and yields an empty vector.
  std::vector<std::string> Names(const std::string& folder, const std::string& pattern,
                                 uint32_t allowed) {
    std::vector<DirEntry> entries;
    EXPECT_EQ(disk_.List(folder, pattern, allowed, ListDetail::kFull, entries), IoError::kNone);
    std::vector<std::string> names;
    for (const DirEntry& entry : entries) names.push_back(entry.name);
    return names;
  }

  std::string ReadAll(File& file) {
    std::string bytes;
    // A 7-byte buffer takes several reads for most contents. The loop starts with got = 1 so that
    // it is entered once, and it ends on the first read that returns no bytes.
    char buffer[7];
    for (size_t got = 1; got > 0;) {
      EXPECT_EQ(file.Read(buffer, sizeof buffer, got), IoError::kNone);
      bytes.append(buffer, got);
    }
    return bytes;
  }

  TempFolder temp_;
  Win32Disk disk_;
};

class ListTest : public Win32DiskTest {
 protected:
  // Every file carries the archive bit plus a bit of its own, so each filter case drops exactly
  // the files whose extra bit is not allowed; the 5 bytes give a size to check in the listing.
  void SetUp() override {
    const struct {
      const wchar_t* name;
      DWORD attributes;
    } files[] = {
        {L"plain.vkp", FILE_ATTRIBUTE_ARCHIVE},
        {L"hidden.vkp", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
        {L"system.vkp", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE},
        {L"readonly.vkp", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
    };
    for (const auto& file : files) {
      PutFile(WideAt(file.name), "12345");
      ASSERT_TRUE(SetFileAttributesW(WideAt(file.name).c_str(), file.attributes));
    }
    ASSERT_TRUE(CreateDirectoryW(WideAt(L"sub").c_str(), nullptr));
  }
};

TEST_F(ListTest, ReportsTheSystemsAttributesAndSizes) {
  std::vector<DirEntry> entries;
  ASSERT_EQ(disk_.List(temp_.path(), "*", attr::kAnyFile, ListDetail::kFull, entries),
            IoError::kNone);
  // Five entries: the four files and "sub", with no "." or "..".
  ASSERT_EQ(entries.size(), 5u);
  for (const DirEntry& entry : entries) {
    std::wstring name;
    ASSERT_TRUE(Widen(entry.name, name));
    // The attributes are the system's own, bit for bit, and a folder's size is 0.
    EXPECT_EQ(entry.attributes, GetFileAttributesW(WideAt(name).c_str())) << entry.name;
    EXPECT_EQ(entry.size, entry.name == "sub" ? 0u : 5u) << entry.name;
  }
  // In listing order, index 0 is hidden.vkp, 2 is readonly.vkp, 3 is sub and 4 is system.vkp;
  // 0x22, 0x21 and 0x24 are each such bit plus archive.
  EXPECT_EQ(entries[0].attributes & (attr::kHidden | attr::kArchive), 0x22u);
  EXPECT_EQ(entries[2].attributes & (attr::kReadOnly | attr::kArchive), 0x21u);
  EXPECT_TRUE(entries[3].attributes & attr::kDirectory);
  EXPECT_EQ(entries[4].attributes & (attr::kSystem | attr::kArchive), 0x24u);
}

// Read-only and archive never exclude an entry, as plain.vkp and readonly.vkp show in every row.
// An entry with the hidden, system or directory bit is kept only when that bit is allowed.
TEST_F(ListTest, LeavesOutEntriesWithBitsNotAllowed) {
  const struct {
    uint32_t allowed;
    std::vector<std::string> names;
  } cases[] = {
      {attr::kReadOnly | attr::kArchive, {"plain.vkp", "readonly.vkp"}},
      {attr::kHidden, {"hidden.vkp", "plain.vkp", "readonly.vkp"}},
      {attr::kSystem, {"plain.vkp", "readonly.vkp", "system.vkp"}},
      {attr::kDirectory, {"plain.vkp", "readonly.vkp", "sub"}},
      {attr::kAnyFile, {"hidden.vkp", "plain.vkp", "readonly.vkp", "sub", "system.vkp"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Names(temp_.path(), "*", c.allowed), c.names) << "allowed " << c.allowed;
  }
}

TEST_F(Win32DiskTest, PatternIsMatchedOnLongNamesOnly) {
  // "x.vkpx" has the 8.3 name "X~1.VKP", which the system's own "*.vkp" matches.
  for (const wchar_t* name : {L"a.vkp", L"B.VKP", L"x.vkpx", L"vkp"}) PutFile(WideAt(name), "");
  // Matched without regard to case, so B.VKP matches; x.vkpx and vkp do not.
  EXPECT_EQ(Names(temp_.path(), "*.vkp", attr::kAnyFile),
            (std::vector<std::string>{"a.vkp", "B.VKP"}));
}

TEST_F(Win32DiskTest, ListsInListingOrderWithoutDotEntries) {
  for (const wchar_t* name : {L"_.vkp", L"b.vkp", L"ä.vkp", L"C.vkp", L"A.vkp"}) {
    PutFile(WideAt(name), "");
  }
  const std::vector<std::string> names = Names(temp_.path(), "*.*", attr::kAnyFile);
  // A, b and C sort together whatever their case, then "_", then the non-ASCII ä; the is_sorted
  // check ties this order to ListingBefore from names.h.
  EXPECT_EQ(names, (std::vector<std::string>{"A.vkp", "b.vkp", "C.vkp", "_.vkp", "ä.vkp"}));
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), ListingBefore));
}

TEST_F(Win32DiskTest, EmptyFolderListsNothing) {
  // "." and ".." are not entries, so a new folder lists nothing.
  EXPECT_TRUE(Names(temp_.path(), "*", attr::kAnyFile).empty());
}

TEST_F(Win32DiskTest, FailuresGiveTheSystemsCodes) {
  bool at_source = false;
  PutFile(WideAt(L"file.vkp"), "x");
  PutFile(WideAt(L"taken.vkp"), "y");
  PutFile(WideAt(L"readonly.vkp"), "z");
  ASSERT_TRUE(SetFileAttributesW(WideAt(L"readonly.vkp").c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(CreateDirectoryW(WideAt(L"folder").c_str(), nullptr));
  std::unique_ptr<Folder> folder;
  ASSERT_EQ(disk_.OpenFolder(temp_.path(), folder), IoError::kNone);
  std::unique_ptr<File> file;
  std::unique_ptr<Folder> other;
  std::unique_ptr<Lock> lock;
  std::vector<DirEntry> entries;
  std::string bytes;
  bool fits = true;

  // Each call is given a case the system refuses, and it must return the system's code as
  // ErrorFromSystem maps it. A missing folder listed gives kFileNotFound, while opening a file
  // inside it gives kPathNotFound.
  test_support::ExpectCodes({
      {"create onto a file", IoError::kFileExists,
       [&] { return disk_.Open(At("taken.vkp"), OpenMode::kCreate, file); }},
      {"create onto a folder", IoError::kFileExists,
       [&] { return disk_.Open(At("folder"), OpenMode::kCreate, file); }},
      {"folder: create onto a file", IoError::kFileExists,
       [&] { return folder->Open("taken.vkp", OpenMode::kCreate, file); }},
      {"copy onto a file", IoError::kFileExists,
       [&] { return folder->CopyIn(*folder, "file.vkp", "taken.vkp", at_source); }},
      {"open a missing file", IoError::kFileNotFound,
       [&] { return disk_.Open(At("missing.vkp"), OpenMode::kRead, file); }},
      {"update a missing file", IoError::kFileNotFound,
       [&] { return disk_.Open(At("missing.vkp"), OpenMode::kUpdate, file); }},
      {"copy a missing file", IoError::kFileNotFound,
       [&] { return folder->CopyIn(*folder, "missing.vkp", "new.vkp", at_source); }},
      {"delete a missing file", IoError::kFileNotFound,
       [&] { return disk_.DeleteFile(At("missing.vkp")); }},
      {"folder: delete a missing file", IoError::kFileNotFound,
       [&] { return folder->DeleteFile("missing.vkp"); }},
      {"rename a missing file", IoError::kFileNotFound,
       [&] { return disk_.Rename(At("missing.vkp"), At("new.vkp")); }},
      {"open in a missing folder", IoError::kPathNotFound,
       [&] { return disk_.Open(At("missing\\file.vkp"), OpenMode::kRead, file); }},
      {"list a missing folder", IoError::kFileNotFound,
       [&] { return disk_.List(At("missing"), "*", attr::kAnyFile, ListDetail::kFull, entries); }},
      {"make folders through a file", IoError::kPathNotFound,
       [&] { return disk_.MakeDirs(At("file.vkp\\sub")); }},
      {"open a folder as a file", IoError::kAccessDenied,
       [&] { return disk_.Open(At("folder"), OpenMode::kRead, file); }},
      {"open a device", IoError::kAccessDenied,
       [&] { return disk_.Open("\\\\.\\NUL", OpenMode::kRead, file); }},
      {"open a file as a folder", IoError::kAccessDenied,
       [&] { return disk_.OpenFolder(At("file.vkp"), other); }},
      {"copy a folder", IoError::kAccessDenied,
       [&] { return folder->CopyIn(*folder, "folder", "new", at_source); }},
      {"delete a read-only file", IoError::kAccessDenied,
       [&] { return disk_.DeleteFile(At("readonly.vkp")); }},
      {"folder: delete a read-only file", IoError::kAccessDenied,
       [&] { return folder->DeleteFile("readonly.vkp"); }},
      {"folder: delete a folder", IoError::kAccessDenied,
       [&] { return folder->DeleteFile("folder"); }},
      {"lock a folder", IoError::kAccessDenied,
       [&] { return disk_.LockFile(At("folder"), false, lock); }},
      {"read a folder whole", IoError::kAccessDenied,
       [&] { return folder->ReadFile("folder", 0, bytes, fits); }},
      {"read a missing file whole", IoError::kFileNotFound,
       [&] { return folder->ReadFile("missing.vkp", 0, bytes, fits); }},
      {"enter a file", IoError::kPathNotFound,
       [&] { return folder->OpenFolder("file.vkp", other); }},
      {"enter a missing folder", IoError::kFileNotFound,
       [&] { return folder->OpenFolder("missing", other); }},
      {"read beneath a file", IoError::kPathNotFound,
       [&] { return folder->ReadFile("file.vkp\\x.vkp", 0, bytes, fits); }},
      {"name that is not UTF-8", static_cast<IoError>(ERROR_NO_UNICODE_TRANSLATION),
       [&] { return disk_.Open(At("\xFF.vkp"), OpenMode::kCreate, file); }},
  });
  // No failing call leaves an object in its output parameter.
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(lock, nullptr);
  // Nothing was made by the failures.
  EXPECT_EQ(Names(temp_.path(), "*", attr::kAnyFile),
            (std::vector<std::string>{"file.vkp", "folder", "readonly.vkp", "taken.vkp"}));
  EXPECT_EQ(FileBytes(WideAt(L"taken.vkp")), "y");
}

// Neither an empty path nor a file can be a tree's root: both give kPathNotFound and leave the
// folder null.
TEST_F(Win32DiskTest, EmptyPathIsNoTreeToWalk) {
  std::unique_ptr<Folder> folder;
  EXPECT_EQ(disk_.OpenTree("", folder), IoError::kPathNotFound);
  PutFile(WideAt(L"file.vkp"), "x");
  EXPECT_EQ(disk_.OpenTree(At("file.vkp"), folder), IoError::kPathNotFound);
  EXPECT_EQ(folder, nullptr);
}

// Nothing named relative to a folder reaches outside it: no parent step, no root, no drive, no
// stream, no empty name. A copy's name is one entry of the folder.
TEST_F(Win32DiskTest, RelativePathsStayBeneathTheFolder) {
  bool at_source = false;
  PutFile(WideAt(L"outside.vkp"), "outside");
  ASSERT_EQ(disk_.MakeDirs(At("in\\sub")), IoError::kNone);
  PutFile(WideAt(L"in\\sub\\x.vkp"), "inside");
  std::unique_ptr<Folder> in;
  ASSERT_EQ(disk_.OpenFolder(At("in"), in), IoError::kNone);
  // The drive root of the temporary folder, such as "C:\", so that an absolute path given as
  // relative is tried.
  const std::string root_path = temp_.path().substr(0, 3);
  // Each spelling leaves the folder, spells a name inside it another way (a "." step, a doubled or
  // forward slash, a stream) or names no file, and each must be refused rather than normalised.
  const std::vector<std::string> relatives = {"..\\outside.vkp",
                                              "sub\\..\\..\\outside.vkp",
                                              ".\\sub\\x.vkp",
                                              "sub\\\\x.vkp",
                                              "\\outside.vkp",
                                              "sub\\",
                                              "",
                                              root_path + "x.vkp",
                                              "sub/x.vkp",
                                              "sub\\x.vkp:stream",
                                              At("outside.vkp")};
  for (const std::string& relative : relatives) {
    // "stale" checks that a refused read empties the output string.
    std::string bytes = "stale";
    bool fits = false;
    EXPECT_EQ(in->ReadFile(relative, 100, bytes, fits), IoError::kFileNotFound) << relative;
    EXPECT_EQ(bytes, "") << relative;
    std::unique_ptr<Folder> folder;
    EXPECT_EQ(in->OpenFolder(relative, folder), IoError::kPathNotFound) << relative;
  }
  std::string bytes;
  bool fits = false;
  // Only the plain spelling reads the file.
  EXPECT_EQ(in->ReadFile("sub\\x.vkp", 100, bytes, fits), IoError::kNone);
  EXPECT_EQ(bytes, "inside");
  // A copy's target and a deleted name must each be one entry of the folder; a separator, a
  // stream, a dot name or an empty name gives kPathNotFound.
  for (const char* name : {"..\\e.vkp", "..", ".", "", "sub\\e.vkp", "e.vkp:stream"}) {
    EXPECT_EQ(in->CopyIn(*in, "sub\\x.vkp", name, at_source), IoError::kPathNotFound) << name;
    EXPECT_EQ(in->DeleteFile(name), IoError::kPathNotFound) << name;
  }
  // The refused copies made nothing, neither inside the folder nor beside it.
  EXPECT_EQ(GetFileAttributesW(WideAt(L"e.vkp").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(FileBytes(WideAt(L"outside.vkp")), "outside");
}

// The names Windows keeps for devices, and names with a trailing space, are files like any
// other in a folder that holds them (made by WSL, git or Samba): every path reaches the system
// with the "\\?\" prefix, and names beneath a folder are opened relative to it.
TEST_F(Win32DiskTest, DeviceNamesAreFilesLikeAnyOther) {
  bool at_source = false;
  // The reserved names, one of them with a trailing space, plus COM1 to COM9 and LPT1 to LPT9
  // added below, each with ".vkp" appended.
  std::vector<std::string> names = {"con", "prn", "aux", "nul", "nul.txt", "aux "};
  for (int n = 1; n <= 9; ++n) {
    names.push_back("com" + std::to_string(n));
    names.push_back("lpt" + std::to_string(n));
  }
  std::unique_ptr<Folder> folder;
  ASSERT_EQ(disk_.OpenFolder(temp_.path(), folder), IoError::kNone);
  // Each name goes through create, update, read by path, a whole read through the folder, a copy,
  // a rename of the copy back onto it, and a delete.
  for (std::string name : names) {
    name += ".vkp";
    SCOPED_TRACE(name);
    std::wstring wide;
    ASSERT_TRUE(Widen(name, wide));
    std::unique_ptr<File> file;
    ASSERT_EQ(disk_.Open(At(name), OpenMode::kCreate, file), IoError::kNone);
    ASSERT_EQ(file->Write("made", 4), IoError::kNone);
    ASSERT_EQ(file->Close(), IoError::kNone);
    EXPECT_EQ(FileBytes(WideAt(wide)), "made");
    // Update appends, so the "+" lands after "made".
    ASSERT_EQ(disk_.Open(At(name), OpenMode::kUpdate, file), IoError::kNone);
    ASSERT_EQ(file->Write("+", 1), IoError::kNone);
    ASSERT_EQ(file->Close(), IoError::kNone);
    ASSERT_EQ(disk_.Open(At(name), OpenMode::kRead, file), IoError::kNone);
    EXPECT_EQ(ReadAll(*file), "made+");
    file.reset();
    std::string bytes;
    bool fits = false;
    EXPECT_EQ(folder->ReadFile(name, 100, bytes, fits), IoError::kNone);
    EXPECT_EQ(bytes, "made+");
    EXPECT_EQ(folder->CopyIn(*folder, name, "copy of " + name, at_source), IoError::kNone);
    // The rename replaces the original with its copy, which leaves one name to delete.
    EXPECT_EQ(disk_.Rename(At("copy of " + name), At(name)), IoError::kNone);
    EXPECT_EQ(folder->DeleteFile(name), IoError::kNone);
    // The check uses ForSystem's prefix, because an unprefixed device name would reach the device
    // rather than the file.
    EXPECT_EQ(GetFileAttributesW(ForSystem(WideAt(wide)).c_str()), INVALID_FILE_ATTRIBUTES);
  }
  EXPECT_TRUE(Names(temp_.path(), "*", attr::kAnyFile).empty());
}

// A tree that holds such files merges them all, each by its name.
TEST_F(Win32DiskTest, ATreeOfDeviceNamesMerges) {
  std::vector<std::string> names = {"con", "prn", "aux", "nul", "nul.txt", "aux "};
  for (int n = 1; n <= 9; ++n) {
    names.push_back("com" + std::to_string(n));
    names.push_back("lpt" + std::to_string(n));
  }
  ASSERT_EQ(disk_.MakeDirs(At("src\\sub")), IoError::kNone);
  ASSERT_EQ(disk_.MakeDirs(At("prog")), IoError::kNone);
  // Each patch holds its own name as its content, so the merged lines show that every file was
  // read.
  for (std::string& name : names) {
    name += ".vkp";
    std::wstring wide;
    ASSERT_TRUE(Widen(name, wide));
    PutFile(WideAt(L"src\\sub\\") + wide, name);
  }
  Win32Disk disk;
  const ProgramFolders folders{.program = At("prog") + "\\"};
  BuildOptions options;
  options.keep_merged_lines = true;

  const BuildResult result = BuildFromFolder(disk, folders, At("src"), options);

  ASSERT_EQ(result.outcome, BuildOutcome::kMerged);
  std::vector<std::string> staged = test_support::Strings(result.staged_names);
  // Both lists are sorted before comparing, so only the set of staged names is checked, not their
  // order.
  std::sort(staged.begin(), staged.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(staged, names);
  const std::vector<std::string> lines = test_support::Strings(result.merged_lines);
  for (const std::string& name : names) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), name), lines.end()) << name;
  }
}

// A Windows code as the engine knows it: a full disk by its own code, every other as it is.
TEST(Win32ErrorTest, MapsSystemCodesOntoTheProgramsCodes) {
  // Only the two disk-full codes collapse into one. Other codes, such as ERROR_ALREADY_EXISTS and
  // ERROR_SHARING_VIOLATION, come through as their own number cast to IoError.
  const std::pair<DWORD, IoError> table[] = {
      {ERROR_SUCCESS, IoError::kNone},
      {ERROR_FILE_NOT_FOUND, IoError::kFileNotFound},
      {ERROR_PATH_NOT_FOUND, IoError::kPathNotFound},
      {ERROR_ACCESS_DENIED, IoError::kAccessDenied},
      {ERROR_LOCK_VIOLATION, IoError::kLockViolation},
      {ERROR_FILE_EXISTS, IoError::kFileExists},
      {ERROR_DISK_FULL, IoError::kDiskFull},
      {ERROR_HANDLE_DISK_FULL, IoError::kDiskFull},
      {ERROR_ALREADY_EXISTS, static_cast<IoError>(ERROR_ALREADY_EXISTS)},
      {ERROR_SHARING_VIOLATION, static_cast<IoError>(ERROR_SHARING_VIOLATION)},
  };
  for (const auto& [code, error] : table) EXPECT_EQ(ErrorFromSystem(code), error) << code;
}

TEST_F(Win32DiskTest, CyrillicAndGreekNamesRoundTrip) {
  bool at_source = false;
  // Under Wine here the ANSI code page is 1251: Greek has no spelling in it at all.
  ASSERT_EQ(disk_.MakeDirs(At("Папка")), IoError::kNone);
  std::unique_ptr<File> file;
  ASSERT_EQ(disk_.Open(At("Папка\\Патч.vkp"), OpenMode::kCreate, file), IoError::kNone);
  // 12 bytes, because each of the six Cyrillic letters takes two bytes in UTF-8.
  ASSERT_EQ(file->Write("данные", 12), IoError::kNone);
  ASSERT_EQ(file->Close(), IoError::kNone);
  EXPECT_EQ(FileBytes(WideAt(L"Папка\\Патч.vkp")), "данные");

  EXPECT_EQ(Names(At("Папка"), "*.vkp", attr::kAnyFile), (std::vector<std::string>{"Патч.vkp"}));
  std::unique_ptr<Folder> folder;
  ASSERT_EQ(disk_.OpenFolder(At("Папка"), folder), IoError::kNone);
  // Copying from a Cyrillic name to a Greek one works only if the names stay wide all the way to
  // the system.
  ASSERT_EQ(folder->CopyIn(*folder, "Патч.vkp", "αρχείο.vkp", at_source), IoError::kNone);
  EXPECT_NE(GetFileAttributesW(WideAt(L"Папка\\αρχείο.vkp").c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_EQ(folder->Open("αρχείο.vkp", OpenMode::kRead, file), IoError::kNone);
  EXPECT_EQ(ReadAll(*file), "данные");

  std::unique_ptr<Folder> tree;
  ASSERT_EQ(disk_.OpenTree(At("Папка"), tree), IoError::kNone);
  std::string real, tree_real;
  ASSERT_EQ(tree->RealPath(tree_real), IoError::kNone);
  // The tree's real path ends in the Cyrillic folder name, and the same folder opened by
  // OpenFolder reports the identical path.
  EXPECT_TRUE(tree_real.ends_with("\\Папка")) << tree_real;
  ASSERT_EQ(folder->RealPath(real), IoError::kNone);
  EXPECT_EQ(real, tree_real);
  std::string bytes;
  bool fits = false;
  ASSERT_EQ(tree->ReadFile("αρχείο.vkp", 100, bytes, fits), IoError::kNone);
  EXPECT_EQ(bytes, "данные");
}

TEST_F(Win32DiskTest, LongPathsWorkAtDepth) {
  bool at_source = false;
  std::string deep = temp_.path();
  // Sixteen names of 40 letters, each name a different letter, add 656 characters, which passes 2
  // × MAX_PATH = 520.
  for (int level = 0; level < 16; ++level) deep += "\\" + std::string(40, char('a' + level));
  ASSERT_GT(deep.size(), size_t(2 * MAX_PATH));
  ASSERT_EQ(disk_.MakeDirs(deep), IoError::kNone);
  // MakeDirs succeeds again when every folder already exists.
  ASSERT_EQ(disk_.MakeDirs(deep), IoError::kNone) << "existing folders";

  std::unique_ptr<File> file;
  ASSERT_EQ(disk_.Open(deep + "\\deep.vkp", OpenMode::kCreate, file), IoError::kNone);
  ASSERT_EQ(file->Write("bottom", 6), IoError::kNone);
  ASSERT_EQ(file->Close(), IoError::kNone);
  std::vector<DirEntry> entries;
  ASSERT_EQ(disk_.List(deep, "*.vkp", attr::kAnyFile, ListDetail::kFull, entries), IoError::kNone);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].size, 6u);

  std::unique_ptr<Folder> folder;
  ASSERT_EQ(disk_.OpenFolder(deep, folder), IoError::kNone);
  ASSERT_EQ(folder->CopyIn(*folder, "deep.vkp", "copy.vkp", at_source), IoError::kNone);
  ASSERT_EQ(folder->Open("copy.vkp", OpenMode::kRead, file), IoError::kNone);
  EXPECT_EQ(ReadAll(*file), "bottom");
  file.reset();
  ASSERT_EQ(disk_.Rename(deep + "\\copy.vkp", deep + "\\moved.vkp"), IoError::kNone);
  ASSERT_EQ(folder->DeleteFile("moved.vkp"), IoError::kNone);
  ASSERT_EQ(disk_.DeleteFile(deep + "\\deep.vkp"), IoError::kNone);
  // With both files deleted, the deep folder lists empty through its own handle.
  ASSERT_EQ(folder->List("*", attr::kAnyFile, ListDetail::kKind, entries), IoError::kNone);
  EXPECT_TRUE(entries.empty());
}

// Opens or makes `name` beneath the folder `dir` (none: `name` is a full NT path), as a folder
// or not, to be deleted as it is closed or not.
HANDLE OpenBeneath(HANDLE dir, const std::wstring& name, bool make, bool folder, bool remove) {
  // UNICODE_STRING lengths are in bytes, not characters, and its text needs no terminating null.
  UNICODE_STRING text{static_cast<USHORT>(name.size() * sizeof(wchar_t)),
                      static_cast<USHORT>(name.size() * sizeof(wchar_t)),
                      const_cast<PWSTR>(name.c_str())};
  OBJECT_ATTRIBUTES object;
  InitializeObjectAttributes(&object, &text, OBJ_CASE_INSENSITIVE, dir, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE handle = nullptr;
  // The directory or non-directory flag makes an open of the wrong kind fail. FILE_DELETE_ON_CLOSE
  // removes the object when its last handle closes.
  const ULONG options = FILE_SYNCHRONOUS_IO_NONALERT |
                        (folder ? FILE_DIRECTORY_FILE : FILE_NON_DIRECTORY_FILE) |
                        (remove ? FILE_DELETE_ON_CLOSE : 0);
  const NTSTATUS status = NtCreateFile(
      &handle,
      FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE | DELETE | (folder ? 0 : FILE_WRITE_DATA),
      &object, &io, nullptr, FILE_ATTRIBUTE_NORMAL, kShareAll, make ? FILE_CREATE : FILE_OPEN,
      options, nullptr, 0);
  // A negative NTSTATUS is an error; it is printed in hex, and nullptr is returned so that Chain
  // stops descending.
  EXPECT_GE(status, 0) << std::hex << status;
  return status >= 0 ? handle : nullptr;
}

// The folders "d" of a chain `depth` deep below `top`, each opened beneath the one above it:
// by their full paths, making and removing them would cost Wine the square of the depth.
void Chain(const std::wstring& top, int depth, bool make, bool remove) {
  // The top is opened once by its full NT path; every level below is opened by the name "d",
  // relative to the level above.
  std::vector<HANDLE> folders = {OpenBeneath(nullptr, L"\\??\\" + top, false, true, false)};
  // The loop stops at the first failure, which leaves a null handle at the back.
  for (int level = 0; level < depth && folders.back() != nullptr; ++level) {
    folders.push_back(OpenBeneath(folders.back(), L"d", make, true, remove));
  }
  // When removing, bottom.vkp is opened delete-on-close and closed at once, so it is gone before
  // its folder.
  if (remove && folders.back() != nullptr) {
    CloseHandle(OpenBeneath(folders.back(), L"bottom.vkp", false, false, true));
  }
  // Handles close from the bottom up. Each delete-on-close folder is therefore empty when its
  // handle goes, and then the folder above it is empty too; src, opened without removal, stays.
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) CloseHandle(*folder);
}

// The opens of a build of a chain of `depth` folders with a patch at its top and its bottom.
uint64_t OpensOfADeepBuild(const std::string& folder, int depth) {
  Win32Disk disk;
  const ProgramFolders folders{.program = folder + "\\"};
  std::wstring src;
  Widen(folder + "\\src", src);
  EXPECT_EQ(disk.MakeDirs(folder + "\\src"), IoError::kNone);
  Chain(src, depth, true, false);
  std::string deep = folder + "\\src";
  for (int level = 0; level < depth; ++level) deep += "\\d";
  // One patch at the top of src and one at the bottom of the chain; the build must merge both, so
  // count is 2.
  for (const std::string& patch : {folder + "\\src\\top.vkp", deep + "\\bottom.vkp"}) {
    std::unique_ptr<File> file;
    EXPECT_EQ(disk.Open(patch, OpenMode::kCreate, file), IoError::kNone);
    EXPECT_EQ(file->Close(), IoError::kNone);
  }
  // Opens is read from the class, not the instance, so the difference counts every open made
  // during the build.
  const uint64_t before = Win32Disk::Opens();
  const BuildResult result = BuildFromFolder(disk, folders, folder + "\\src", {});
  const uint64_t opens = Win32Disk::Opens() - before;
  EXPECT_EQ(result.outcome, BuildOutcome::kMerged);
  EXPECT_EQ(result.count, 2);
  // The chain and bottom.vkp are removed again, through handles opened beneath each level.
  Chain(src, depth, false, true);
  return opens;
}

// A level of a deep tree costs the same opens at any depth: each folder is opened beneath the
// one above it, once, and listed through a handle of its own (each folder is also looked up in
// the listing of the one above, so that a link swapped in is told), and a patch deep down is read
// through the folders the walk opened. The build's own files cost a few opens more, whatever the
// tree. Under Wine an open costs more the longer its path is, so there the time still grows
// faster than the depth: this tree of 1,200 folders takes about a minute, the count is what the
// program decides.
TEST_F(Win32DiskTest, ADeepTreeTakesThreeOpensALevel) {
  constexpr int kDepth = 1200;
  constexpr uint64_t kOpensALevel = 3;
  constexpr uint64_t kBuildsOwnOpens = 40;
  // The bound is 3 × 1200 + 40 = 3640 opens, a count that grows linearly with the depth.
  EXPECT_LE(OpensOfADeepBuild(At("deep"), kDepth), kOpensALevel * kDepth + kBuildsOwnOpens);
}

TEST_F(Win32DiskTest, WalksBeyondThePathLimitFromTheTreesRoot) {
  // The walk of the engine: one folder down at a time, each opened beneath the last, and the
  // files read by their paths from the tree's root, far past MAX_PATH.
  const std::string name(60, 'w');
  std::string deep = temp_.path();
  std::string relative;
  for (int level = 0; level < 8; ++level) {
    deep += "\\" + name;
    relative += (level == 0 ? "" : "\\") + name;
  }
  ASSERT_EQ(disk_.MakeDirs(deep), IoError::kNone);
  // The name is ASCII, so copying its chars into a wstring widens it unchanged.
  PutFile(JoinName(temp_.wide(), std::wstring(name.begin(), name.end())) + L"\\top.vkp", "top");
  std::unique_ptr<Folder> root;
  ASSERT_EQ(disk_.OpenTree(temp_.path(), root), IoError::kNone);
  std::unique_ptr<Folder> at;
  // The first level is opened from the root and the other seven each beneath the last, never by
  // the whole path.
  ASSERT_EQ(root->OpenFolder(name, at), IoError::kNone);
  for (int level = 1; level < 8; ++level) {
    std::unique_ptr<Folder> next;
    ASSERT_EQ(at->OpenFolder(name, next), IoError::kNone) << level;
    at = std::move(next);
  }
  std::unique_ptr<File> file;
  ASSERT_EQ(at->Open("bottom.vkp", OpenMode::kCreate, file), IoError::kNone);
  ASSERT_EQ(file->Write("bottom", 6), IoError::kNone);
  ASSERT_EQ(file->Close(), IoError::kNone);
  std::vector<DirEntry> entries;
  ASSERT_EQ(at->List("*", attr::kAnyFile, ListDetail::kKind, entries), IoError::kNone);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "bottom.vkp");
  std::string real;
  ASSERT_EQ(at->RealPath(real), IoError::kNone);
  // RealPath of the bottom folder spells out the whole deep path.
  EXPECT_EQ(real, deep);

  std::string bytes;
  bool fits = false;
  ASSERT_EQ(root->ReadFile(relative + "\\bottom.vkp", 100, bytes, fits), IoError::kNone);
  EXPECT_EQ(bytes, "bottom");
  ASSERT_EQ(root->ReadFile(name + "\\top.vkp", 100, bytes, fits), IoError::kNone);
  EXPECT_EQ(bytes, "top");
  // A missing folder in the middle of the relative path gives kFileNotFound.
  EXPECT_EQ(root->ReadFile(relative + "\\missing\\x.vkp", 100, bytes, fits),
            IoError::kFileNotFound);
}

// Nothing a build does moves the process's current directory, which relative paths are taken
// from.
TEST_F(Win32DiskTest, RelativePathsAreTakenFromTheCurrentDirectory) {
  ASSERT_TRUE(CreateDirectoryW(WideAt(L"here").c_str(), nullptr));
  PutFile(WideAt(L"here\\a.vkp"), "a");
  // Moves the process's current directory; CurrentDir must then report it in UTF-8, spelled as At
  // gives it.
  ASSERT_TRUE(SetCurrentDirectoryW(WideAt(L"here").c_str()));
  std::string cwd;
  ASSERT_EQ(disk_.CurrentDir(cwd), IoError::kNone);
  EXPECT_EQ(cwd, At("here"));
  std::unique_ptr<File> file;
  ASSERT_EQ(disk_.Open("a.vkp", OpenMode::kRead, file), IoError::kNone);
  EXPECT_EQ(ReadAll(*file), "a");
  std::unique_ptr<Folder> folder;
  // "..\here\." resolves back to the current folder.
  ASSERT_EQ(disk_.OpenTree("..\\here\\.", folder), IoError::kNone);
  std::string real;
  ASSERT_EQ(folder->RealPath(real), IoError::kNone);
  EXPECT_EQ(real, cwd);
  // "." lists the current folder.
  EXPECT_EQ(Names(".", "*", attr::kAnyFile), (std::vector<std::string>{"a.vkp"}));
}

TEST_F(Win32DiskTest, OpenFolderCannotBeRenamedOrRemoved) {
  ASSERT_TRUE(CreateDirectoryW(WideAt(L"held").c_str(), nullptr));
  std::unique_ptr<Folder> folder;
  ASSERT_EQ(disk_.OpenFolder(At("held"), folder), IoError::kNone);
  // Renaming or removing opens the folder for DELETE, which its share mode denies.
  HANDLE deleter = CreateFileW(WideAt(L"held").c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  EXPECT_EQ(deleter, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  if (deleter != INVALID_HANDLE_VALUE) CloseHandle(deleter);
  // Removing and renaming both fail while the disk's handle is open; once reset closes it, the
  // rename succeeds.
  EXPECT_FALSE(RemoveDirectoryW(WideAt(L"held").c_str()));
  EXPECT_FALSE(MoveFileExW(WideAt(L"held").c_str(), WideAt(L"moved").c_str(), 0));
  folder.reset();
  EXPECT_TRUE(MoveFileExW(WideAt(L"held").c_str(), WideAt(L"moved").c_str(), 0));
}

TEST_F(Win32DiskTest, FolderClearsReadOnlyAndKeepsTheOtherBits) {
  PutFile(WideAt(L"patch.vkp"), "x");
  ASSERT_TRUE(SetFileAttributesW(WideAt(L"patch.vkp").c_str(),
                                 FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  std::unique_ptr<Folder> folder;
  ASSERT_EQ(disk_.OpenFolder(temp_.path(), folder), IoError::kNone);
  // Only the read-only bit is cleared and hidden survives; the file can then be deleted through
  // the folder.
  ASSERT_EQ(folder->ClearReadOnly("patch.vkp"), IoError::kNone);
  EXPECT_EQ(GetFileAttributesW(WideAt(L"patch.vkp").c_str()) &
                (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
            DWORD(FILE_ATTRIBUTE_HIDDEN));
  ASSERT_EQ(folder->DeleteFile("patch.vkp"), IoError::kNone);
  EXPECT_EQ(GetFileAttributesW(WideAt(L"patch.vkp").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Win32DiskTest, CopyKeepsTheSourcesAttributes) {
  bool at_source = false;
  PutFile(WideAt(L"patch.vkp"), "x");
  ASSERT_TRUE(SetFileAttributesW(WideAt(L"patch.vkp").c_str(),
                                 FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_TRUE(CreateDirectoryW(WideAt(L"staging").c_str(), nullptr));
  std::unique_ptr<Folder> folder;
  ASSERT_EQ(disk_.OpenFolder(At("staging"), folder), IoError::kNone);
  std::unique_ptr<Folder> top;
  ASSERT_EQ(disk_.OpenFolder(temp_.path(), top), IoError::kNone);
  ASSERT_EQ(folder->CopyIn(*top, "patch.vkp", "patch.vkp", at_source), IoError::kNone);
  // The copy keeps the source's read-only bit as well as its bytes.
  EXPECT_TRUE(GetFileAttributesW(WideAt(L"staging\\patch.vkp").c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(FileBytes(WideAt(L"staging\\patch.vkp")), "x");
}

TEST_F(Win32DiskTest, FileModesReadFromTheStartAndWriteAtTheEnd) {
  std::unique_ptr<File> file;
  ASSERT_EQ(disk_.Open(At("f.vkp"), OpenMode::kCreate, file), IoError::kNone);
  ASSERT_EQ(file->Write("abcdef", 6), IoError::kNone);
  // Truncate(2) drops "cdef", and the next write goes at the new end, giving "abQ".
  ASSERT_EQ(file->Truncate(2), IoError::kNone);
  ASSERT_EQ(file->Write("Q", 1), IoError::kNone) << "written at the new end";
  ASSERT_EQ(file->Sync(), IoError::kNone);
  ASSERT_EQ(file->Close(), IoError::kNone);
  EXPECT_EQ(FileBytes(WideAt(L"f.vkp")), "abQ");

  ASSERT_EQ(disk_.Open(At("f.vkp"), OpenMode::kUpdate, file), IoError::kNone);
  char two[2];
  size_t got = 0;
  // An update reads from the start, giving "ab". Its writes still go at the end: "XY" makes
  // "abQXY", Truncate(4) cuts that to "abQX", and "!" gives "abQX!".
  ASSERT_EQ(file->Read(two, 2, got), IoError::kNone);
  EXPECT_EQ(std::string(two, got), "ab");
  ASSERT_EQ(file->Write("XY", 2), IoError::kNone);
  ASSERT_EQ(file->Truncate(4), IoError::kNone);
  ASSERT_EQ(file->Write("!", 1), IoError::kNone);
  ASSERT_EQ(file->Close(), IoError::kNone);
  EXPECT_EQ(FileBytes(WideAt(L"f.vkp")), "abQX!");

  // Written without a read first, an update still goes at the end.
  ASSERT_EQ(disk_.Open(At("f.vkp"), OpenMode::kUpdate, file), IoError::kNone);
  ASSERT_EQ(file->Write("+", 1), IoError::kNone);
  ASSERT_EQ(file->Close(), IoError::kNone);
  EXPECT_EQ(FileBytes(WideAt(L"f.vkp")), "abQX!+");

  ASSERT_EQ(disk_.Open(At("f.vkp"), OpenMode::kRead, file), IoError::kNone);
  EXPECT_EQ(ReadAll(*file), "abQX!+");
  // A file opened for reading refuses a write with some code. After Close, every call, including a
  // second Close, gives kFileNotOpen.
  EXPECT_NE(file->Write("-", 1), IoError::kNone) << "opened for reading";
  ASSERT_EQ(file->Close(), IoError::kNone);
  size_t none = 0;
  EXPECT_EQ(file->Close(), IoError::kFileNotOpen);
  EXPECT_EQ(file->Read(two, 2, none), IoError::kFileNotOpen);
  EXPECT_EQ(file->Write("-", 1), IoError::kFileNotOpen);
}

// A file is read whole when it fits the limit, whether it fills the first read or not; a folder
// or a device is refused before anything is read: a device would never end.
TEST(Win32FolderTest, ReadsAWholeFileUpToTheLimit) {
  test_support::TempTree tree;
  Win32Disk disk;
  // LayWholeReads lays out the cases in the tree, and ExpectWholeReads checks each one through a
  // folder opened at its root.
  const std::vector<test_support::WholeRead> reads = test_support::LayWholeReads(tree);
  std::unique_ptr<Folder> here;
  ASSERT_EQ(disk.OpenFolder(tree.Path(""), here), IoError::kNone);
  test_support::ExpectWholeReads(*here, reads);
}

// A file past 4 GiB keeps its 64-bit size through the seam, which a 32-bit build must not cut to
// its low 32 bits: listed at it, and told too large to read whole before a byte is read (cut to
// 5 bytes, the file would be read to the limit and past). Sparse, so it takes no room; Wine's
// files are sparse as Linux makes them, whatever it answers FSCTL_SET_SPARSE.
TEST_F(Win32DiskTest, AFilePastFourGibibytesKeepsItsSize) {
  constexpr uint64_t kSize = (uint64_t(1) << 32) + 5;
  {
    HANDLE file = CreateFileW(WideAt(L"huge.vkp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD returned = 0;
    // The sparse request's result is not checked; moving the end pointer and SetEndOfFile give the
    // size without writing any data.
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(kSize);
    EXPECT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file));
    CloseHandle(file);
  }
  std::vector<DirEntry> entries;
  ASSERT_EQ(disk_.List(temp_.path(), "huge.vkp", attr::kAnyFile, ListDetail::kFull, entries),
            IoError::kNone);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].size, kSize);
  std::unique_ptr<Folder> here;
  ASSERT_EQ(disk_.OpenFolder(temp_.path(), here), IoError::kNone);
  std::string bytes;
  bool fits = true;
  // The 1 MiB limit is far below the size, so `fits` comes back false and `bytes` stays empty.
  ASSERT_EQ(here->ReadFile("huge.vkp", uint64_t(1) << 20, bytes, fits), IoError::kNone);
  EXPECT_FALSE(fits);
  EXPECT_EQ(bytes.size(), 0u);
}

TEST_F(Win32DiskTest, OpenFileCanBeRenamedAndDeleted) {
  PutFile(WideAt(L"old"), "old");
  std::unique_ptr<File> reader;
  ASSERT_EQ(disk_.Open(At("old"), OpenMode::kRead, reader), IoError::kNone);
  // A file open for reading can be renamed and can still be read afterwards, then deleted under
  // its new name.
  ASSERT_EQ(disk_.Rename(At("old"), At("moved")), IoError::kNone);
  EXPECT_EQ(ReadAll(*reader), "old");
  EXPECT_EQ(disk_.DeleteFile(At("moved")), IoError::kNone);
}

TEST_F(Win32DiskTest, RenameReplacesTheTarget) {
  PutFile(WideAt(L"old"), "old");
  PutFile(WideAt(L"new"), "new");
  // A rename onto an existing name replaces it and leaves the old name gone.
  ASSERT_EQ(disk_.Rename(At("new"), At("old")), IoError::kNone);
  EXPECT_EQ(FileBytes(WideAt(L"old")), "new");
  EXPECT_EQ(GetFileAttributesW(WideAt(L"new").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Win32DiskTest, MakeDirsCreatesEachMissingFolder) {
  ASSERT_EQ(disk_.MakeDirs(At("a\\b\\c")), IoError::kNone);
  EXPECT_TRUE(GetFileAttributesW(WideAt(L"a\\b\\c").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  // MakeDirs succeeds on folders that already exist.
  EXPECT_EQ(disk_.MakeDirs(At("a\\b")), IoError::kNone);
  PutFile(WideAt(L"a\\file"), "");
  // A file in the way is told as on every system, not as the system's own 183.
  EXPECT_EQ(disk_.MakeDirs(At("a\\file")), IoError::kFileExists);
}

TEST_F(Win32DiskTest, SyncFolderChecksTheFolder) {
  EXPECT_EQ(disk_.SyncFolder(temp_.path()), IoError::kNone);
  // A missing folder is reported as not found.
  EXPECT_EQ(disk_.SyncFolder(At("missing")), IoError::kFileNotFound);
}

TEST_F(Win32DiskTest, ProgramFolderIsTheFolderOfTheExe) {
  const std::string folder = RunningProgramFolders().program;
  ASSERT_TRUE(folder.ends_with("\\")) << folder;
  std::wstring wide;
  // The program folder ends in a backslash and holds the running executable, win32_disk_tests.exe.
  ASSERT_TRUE(Widen(folder + "win32_disk_tests.exe", wide));
  EXPECT_NE(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES) << folder;
}

TEST_F(Win32DiskTest, SecondLockInTheSameProcessWaitsForTheFirst) {
  // Windows locks belong to a handle, so two handles of one process conflict.
  std::unique_ptr<Lock> first, second;
  ASSERT_EQ(disk_.LockFile(At("root.lock"), false, first), IoError::kNone);
  EXPECT_NE(GetFileAttributesW(WideAt(L"root.lock").c_str()), INVALID_FILE_ATTRIBUTES);
  // The second attempt returns kLockViolation and leaves `second` null; once the first Lock is
  // destroyed, the file can be locked again.
  EXPECT_EQ(disk_.LockFile(At("root.lock"), false, second), IoError::kLockViolation);
  EXPECT_EQ(second, nullptr);
  first.reset();
  EXPECT_EQ(disk_.LockFile(At("root.lock"), false, second), IoError::kNone);
}

TEST_F(Win32DiskTest, LockExcludesAnotherProcessUntilItLetsGo) {
  LockHolder holder(WideAt(L"root.lock"));
  // Waiting for "locked" makes sure the other process holds the lock before this one tries.
  ASSERT_EQ(holder.FirstLine(), "locked");
  std::unique_ptr<Lock> lock;
  EXPECT_EQ(disk_.LockFile(At("root.lock"), false, lock), IoError::kLockViolation);
  holder.Release();
  // Release lets the other process exit with 0, after which the lock can be taken.
  EXPECT_EQ(holder.ExitCode(), 0u);
  EXPECT_EQ(disk_.LockFile(At("root.lock"), false, lock), IoError::kNone);
}

TEST_F(Win32DiskTest, LockOfAKilledProcessIsDropped) {
  LockHolder holder(WideAt(L"root.lock"));
  ASSERT_EQ(holder.FirstLine(), "locked");
  // Killing the holder drops its lock together with its handle.
  holder.Kill();
  std::unique_ptr<Lock> lock;
  EXPECT_EQ(disk_.LockFile(At("root.lock"), false, lock), IoError::kNone);
}

TEST_F(Win32DiskTest, HeldLockStopsTheOtherProcess) {
  std::unique_ptr<Lock> lock;
  ASSERT_EQ(disk_.LockFile(At("root.lock"), false, lock), IoError::kNone);
  LockHolder holder(WideAt(L"root.lock"));
  // With the lock held here, the other process prints its failure and exits with 1.
  EXPECT_EQ(holder.FirstLine(), "error 33");
  EXPECT_EQ(holder.ExitCode(), 1u);
}

}  // namespace
}  // namespace sheaf
