#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace sheaf::bench {

// The shape of a generated tree of patches.
struct TreeShape {
  int patches;
  int folders;           // the patches are spread over this many subfolders
  uint64_t patch_bytes;  // each patch grows to about this size
  uint64_t spread;       // give or take up to this many bytes
};

// 10,000 patches of about 3 KB in 100 subfolders.
inline constexpr TreeShape kManyShape{10000, 100, 3000, 300};
// 100,000 patches of about 300 bytes in 1,000 subfolders.
inline constexpr TreeShape kSmallShape{100000, 1000, 300, 30};
// 10 patches of 10 MiB.
inline constexpr TreeShape kLargeShape{10, 1, uint64_t(10) << 20, 0};

// One patch of about `bytes` bytes: a ";" comment line, a "+" offset line and address lines
// "ADDRESS: OLD NEW", each ending in CR LF. std::mt19937_64 gives the same numbers everywhere.
std::string PatchText(int index, uint64_t bytes, std::mt19937_64& random);

// A tree shaped as one phone model's folder as users keep it, times `scale`: 500 patches in 25
// folders, half under 20 lines and a few of 10,000 to 40,000 (fonts, pictures), 140,000 lines
// and about 6 MB in all, each with a comment header and blank lines between its groups; a
// third of them come in two or three versions over the same bytes, each version against the
// one before a pair of patches with findings between them (about 10,000 findings in all).
std::vector<std::string> WriteRealShapedTree(const std::string& root, int scale, uint64_t seed);

// One patch of about `bytes` bytes of the format's richer lines, at addresses of its own (so
// that a tree of them has next to no findings): 0x words, strings with escapes, comma groups
// and lines continued by '\', under a header of comments, with CR LF line ends.
std::string RichPatchText(int index, uint64_t bytes, std::mt19937_64& random);

using PatchTextFunction = std::string (*)(int index, uint64_t bytes, std::mt19937_64& random);

// Lays out a tree of `shape` under `root`, which must not exist yet, each patch's text by
// `text_of`: the same bytes for the same seed. Returns the paths of the patches, relative to
// `root`.
std::vector<std::string> WritePatchTree(const std::string& root, const TreeShape& shape,
                                        uint64_t seed, PatchTextFunction text_of = PatchText);

}  // namespace sheaf::bench
