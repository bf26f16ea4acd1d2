/*
 * Tests the pattern matcher, the listing order and the display-text helpers. Patterns match
 * case-insensitively, the way a directory search does. Listing sorts names by folded case and
 * breaks ties by raw bytes. Text that is not valid UTF-8 is shown as Windows-1251.
 */
#include "disk/names.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/display_text.h"

namespace sheaf {
namespace {

TEST(NamesTest, PatternsMatchAsADirectorySearchDoes) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // An empty star still matches, as in ".vkp". "*.*" matches a name with no dot at all. "?" stands
  // for one character, so "ab.vkp" fails.
  for (const Case& c : std::vector<Case>{{"*.vkp", "a.vkp", true},
                                         {"*.vkp", "A.VKP", true},
                                         {"*.vkp", ".vkp", true},
                                         {"*.vkp", "a.vkp.bak", false},
                                         {"*.vkp", "avkp", false},
                                         {"*.vkp", "x.vkp.vkp", true},
                                         {"*.vkp", "\xD0\x9F.Vkp", true},
                                         {"*", "anything", true},
                                         {"*.*", "no-dot", true},
                                         {"?.vkp", "ab.vkp", false}}) {
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

TEST(NamesTest, ListingOrderFoldsCaseThenBreaksTiesByBytes) {
  std::vector<std::string> names = {"b.vkp",    "_x.vkp", "a.VKP", "A.vkp",
                                    "\xC0.vkp", "Z.vkp",  "1.vkp"};
  // "A.vkp" and "a.VKP" fold equal, so the bytes decide: 'A' (0x41) comes before 'a' (0x61).
  // "b.vkp" precedes "Z.vkp" because case is folded first.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return ListingBefore(a, b); });
  // '_' (0x5F) sorts after the folded letters; bytes above 0x7F come last.
  EXPECT_EQ(names, (std::vector<std::string>{"1.vkp", "A.vkp", "a.VKP", "b.vkp", "Z.vkp", "_x.vkp",
                                             "\xC0.vkp"}));
}

TEST(DisplayTextTest, ShowsUtf8AsItIsAndAnythingElseAsWindows1251) {
  EXPECT_EQ(ShownUtf8("\xD0\x9F\xD0\xB0"), "\xD0\x9F\xD0\xB0");  // "Па" in UTF-8
  // No valid UTF-8 here, so each byte maps through Windows-1251: four bytes give four letters.
  EXPECT_EQ(ShownUtf8("\xCF\xE0\xF2\xF7"), "Патч");
  EXPECT_EQ(ShownUtf8("\x98\x85\xB9"), "\xC2\x98\xE2\x80\xA6\xE2\x84\x96");
  for (const char* bad : {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"}) {
    EXPECT_FALSE(IsValidUtf8(bad)) << bad;
  }
  EXPECT_TRUE(IsValidUtf8("plain \xF0\x9F\x98\x80"));
}

}  // namespace
}  // namespace sheaf
