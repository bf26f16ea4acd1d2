/*
 * Tests of the UTF-8 and UTF-16 conversions and of the Windows path helpers. Widen and Narrow must
 * round-trip, and Widen must refuse bytes that are not UTF-8. RootLength, Resolve, JoinName,
 * ForSystem and WithoutPrefix are each checked against drive, UNC and extended-prefix paths. Table
 * cases stream their inputs into the failure message, so a failing row names itself.
 */
#include "wide_path.h"

#include <gtest/gtest.h>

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
  for (const char* bytes : {"\xFF.vkp", "\xC3", "\xED\xA0\x80", "\xC0\xAF"}) {
    EXPECT_FALSE(Widen(bytes, wide)) << bytes;
  }
}

// The root includes its closing separator: "\\\\srv\\share" is 11 characters, and adding "\\a"
// gives 12. Relative, drive-less "\\a" and drive-relative "C:a" paths all give 0.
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
  // Steps above the root stop at the root, "." steps and trailing separators are dropped, both
  // slashes separate, and a leading backslash starts again from the base's root.
  for (const auto& c : cases) {
    EXPECT_EQ(Resolve(c.base, c.relative), c.full) << c.base << L" + " << c.relative;
  }
}

TEST(WidePath, JoinNameAddsOneBackslash) {
  EXPECT_EQ(JoinName(L"C:\\a", L"b"), L"C:\\a\\b");
  // A base that already ends in a backslash gets no second one.
  EXPECT_EQ(JoinName(L"C:\\", L"b"), L"C:\\b");
}

TEST(WidePath, LongPathsTakeTheExtendedPrefix) {
  const std::wstring names(kLongPath, L'n');
  EXPECT_EQ(ForSystem(L"C:\\short"), L"C:\\short");
  EXPECT_EQ(ForSystem(L"C:\\" + names), L"\\\\?\\C:\\" + names);
  EXPECT_EQ(ForSystem(L"\\\\srv\\share\\" + names), L"\\\\?\\UNC\\srv\\share\\" + names);
  // A path that already has the prefix is returned unchanged, never prefixed twice.
  EXPECT_EQ(ForSystem(L"\\\\?\\C:\\" + names), L"\\\\?\\C:\\" + names);
  // Just below the limit nothing changes, at it the prefix comes.
  const std::wstring below = L"C:\\" + std::wstring(kLongPath - 4, L'n');
  // below is 3 + (kLongPath - 4) = kLongPath - 1 characters long; the added n makes exactly
  // kLongPath.
  EXPECT_EQ(ForSystem(below), below);
  EXPECT_EQ(ForSystem(below + L"n"), L"\\\\?\\" + below + L"n");
}

TEST(WidePath, FinalPathsLoseThePrefixOfDriveAndUncPaths) {
  EXPECT_EQ(WithoutPrefix(L"\\\\?\\C:\\Users\\x"), L"C:\\Users\\x");
  EXPECT_EQ(WithoutPrefix(L"\\\\?\\UNC\\srv\\share\\x"), L"\\\\srv\\share\\x");
  // A volume without a drive letter has no other spelling.
  const std::wstring volume = L"\\\\?\\Volume{0b1c2d3e-0000-0000-0000-000000000000}\\x";
  EXPECT_EQ(WithoutPrefix(volume), volume);
}

}  // namespace
}  // namespace sheaf
