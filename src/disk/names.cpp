/*
 * Compares file names as directory listings do: both wildcard matching and listing order fold
 * ASCII lower-case letters to upper case and leave every other byte as it is.
 */
#include "disk/names.h"

#include <algorithm>

namespace sheaf {

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return true;
  // Iterative glob with one backtrack point: linear enough for file names.
  size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // On a mismatch after a star, the star takes one more name character and matching restarts
      // just past it: "*b" against "ab" resumes at n=1 and matches.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool ListingBefore(std::string_view a, std::string_view b) {
  auto folded_less = [](char x, char y) {
    return static_cast<unsigned char>(FoldCase(x)) < static_cast<unsigned char>(FoldCase(y));
  };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), folded_less))
    return true;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), folded_less))
    return false;
  // Names equal when folded, such as "a" and "A", fall back to plain bytes, so "A" comes first.
  return a < b;
}

}  // namespace sheaf
