/*
 * Checks the conversions between UTF-8 and UTF-16 and the path arithmetic of wide_path.h and
 * Win32Disk::FullPath. Widen must refuse malformed bytes, and RootLength must measure drive, UNC
 * and "\\?\" roots. Resolve walks "." and ".." steps from a base without leaving its root, and
 * ForSystem gives the extended prefix to drive and UNC paths. Each check is a table of cases
 * walked by a loop that prints the failing input, so adding a case means adding one more row.
 */
#include "disk/win32/wide_path.h"

#include <gtest/gtest.h>

#include "base/windows_api.h"
#include "disk/win32/win32_disk.h"
#include "io_error_printer.h"

namespace sheaf {
namespace {

TEST(WidePath, Utf8RoundTripsThroughUtf16) {
  // Cyrillic, Greek and a character beyond the BMP (a surrogate pair in UTF-16).
  const std::string utf8 = "Патч αρχείο \xF0\x9F\x93\x81.vkp";
  std::wstring wide;
  ASSERT_TRUE(Widen(utf8, wide));
  EXPECT_EQ(wide, L"Патч αρχείο \U0001F4C1.vkp");
  EXPECT_EQ(Narrow(wide), utf8);
}

TEST(WidePath, BytesThatAreNotUtf8AreRefused) {
  std::wstring wide;
  // Widen returns false for each of these byte strings, none of which is valid UTF-8.
  for (const char* bytes : {"\xFF.vkp", "\xC3", "\xED\xA0\x80", "\xC0\xAF"}) {
    EXPECT_FALSE(Widen(bytes, wide)) << bytes;
  }
}

// A root includes its trailing separator, so "C:\" is 3 and "\\srv\share\a" is 12, while a bare
// "\\srv\share" is 11. A path taken relative to the current folder or to the current drive's root
// has no root: 0.
TEST(WidePath, RootLength) {
  const struct {
    const wchar_t* path;
    size_t root;
  } cases[] = {
      {L"C:\\", 3},
      {L"c:\\a\\b", 3},
      {L"C:/a", 3},
      {L"\\\\srv\\share", 11},
      {L"\\\\srv\\share\\a", 12},
      {L"\\\\?\\C:\\a", 7},
      {L"\\\\?\\UNC\\srv\\share\\a", 18},
      {L"a\\b", 0},
      {L"\\a", 0},
      {L"C:a", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(RootLength(c.path), c.root) << c.path;
}

// A ".." above the root stops at the root: from C:\a\b, three steps up end at C:\. A leading
// backslash starts from the base's root, and slashes of either slant, "." steps and a trailing
// separator are folded.
TEST(WidePath, ResolveWalksStepsFromTheBase) {
  const struct {
    const wchar_t* base;
    const wchar_t* relative;
    const wchar_t* full;
  } cases[] = {
      {L"C:\\a\\b", L"c", L"C:\\a\\b\\c"},
      {L"C:\\a\\b", L"..", L"C:\\a"},
      {L"C:\\a\\b", L"..\\..\\..\\x", L"C:\\x"},
      {L"C:\\a\\b", L".\\c/./d\\", L"C:\\a\\b\\c\\d"},
      {L"C:\\a\\b", L"\\x", L"C:\\x"},
      {L"C:\\a", L".", L"C:\\a"},
      {L"C:\\", L"a", L"C:\\a"},
      {L"\\\\srv\\share\\a", L"..\\..", L"\\\\srv\\share\\"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Resolve(c.base, c.relative), c.full) << c.base << L" + " << c.relative;
  }
}

TEST(WidePath, JoinNameAddsOneBackslash) {
  EXPECT_EQ(JoinName(L"C:\\a", L"b"), L"C:\\a\\b");
  // No second backslash is added when the base already ends in one, as a drive root does.
  EXPECT_EQ(JoinName(L"C:\\", L"b"), L"C:\\b");
}

// Every path takes the prefix, whatever its length: without it "aux.vkp" is the device AUX.
TEST(WidePath, EveryPathTakesTheExtendedPrefix) {
  const std::wstring names(300, L'n');
  const struct {
    std::wstring path;
    std::wstring system;
  } cases[] = {
      {L"C:\\short", L"\\\\?\\C:\\short"},
      {L"C:\\x\\aux.vkp", L"\\\\?\\C:\\x\\aux.vkp"},
      {L"C:\\" + names, L"\\\\?\\C:\\" + names},
      {L"\\\\srv\\share\\x", L"\\\\?\\UNC\\srv\\share\\x"},
      {L"\\\\?\\C:\\x", L"\\\\?\\C:\\x"},
      {L"\\\\.\\NUL", L"\\\\.\\NUL"},
  };
  // A path already prefixed, or a "\\.\" device path, passes through unchanged; a UNC path becomes
  // "\\?\UNC\" followed by its server.
  for (const auto& c : cases) EXPECT_EQ(ForSystem(c.path), c.system) << c.path;
}

// A "\\?\" path is taken literally, so the steps are walked before; the names stay as spelled,
// where GetFullPathNameW would make "aux.vkp" the device and drop a trailing dot or space.
TEST(WidePath, FullPathsKeepEveryNameAsSpelled) {
  // Called with 0, GetCurrentDirectoryW returns the size including the terminator; the second call
  // returns the length without it, which the resize keeps.
  std::wstring cwd(GetCurrentDirectoryW(0, nullptr), L'\0');
  cwd.resize(GetCurrentDirectoryW(static_cast<DWORD>(cwd.size()), cwd.data()));
  TrimSeparators(cwd);
  const struct {
    const char* path;
    std::wstring full;
  } cases[] = {
      {"C:\\x\\..\\aux.vkp", L"C:\\aux.vkp"},
      {"C:/a/./b. ", L"C:\\a\\b. "},
      {"C:\\a\\\\con\\", L"C:\\a\\con"},
      {"\\\\srv\\share\\a\\..\\nul.txt.vkp", L"\\\\srv\\share\\nul.txt.vkp"},
      {"a\\com1.vkp", JoinName(cwd, L"a\\com1.vkp")},
      {"..\\x", Resolve(cwd, L"..\\x")},
      {"\\\\.\\NUL", L"\\\\.\\NUL"},
  };
  for (const auto& c : cases) {
    std::wstring full;
    ASSERT_EQ(Win32Disk::FullPath(c.path, full), IoError::kNone) << c.path;
    EXPECT_EQ(full, c.full) << c.path;
  }
  std::wstring full;
  // An empty path names nothing and is refused as a missing path, rather than being taken as the
  // current folder.
  EXPECT_EQ(Win32Disk::FullPath("", full), IoError::kPathNotFound);
}

TEST(WidePath, FinalPathsLoseThePrefixOfDriveAndUncPaths) {
  EXPECT_EQ(WithoutPrefix(L"\\\\?\\C:\\Users\\x"), L"C:\\Users\\x");
  EXPECT_EQ(WithoutPrefix(L"\\\\?\\UNC\\srv\\share\\x"), L"\\\\srv\\share\\x");
  // A volume without a drive letter has no other spelling.
  const std::wstring volume = L"\\\\?\\Volume{0b1c2d3e-0000-0000-0000-000000000000}\\x";
  // A volume GUID path has no drive or UNC spelling, so it keeps its prefix.
  EXPECT_EQ(WithoutPrefix(volume), volume);
}

}  // namespace
}  // namespace sheaf
