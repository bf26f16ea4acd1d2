#include "patch_trees.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace sheaf::bench {

std::string PatchText(int index, uint64_t bytes, std::mt19937_64& random) {
  std::string text;
  text.reserve(bytes + 64);
  char line[64];
  std::snprintf(line, sizeof line, ";Bench patch %05d\r\n", index);
  text += line;
  const uint32_t base = static_cast<uint32_t>(random() & 0xFFF) << 12;
  std::snprintf(line, sizeof line, "+%08X\r\n", 0xA0000000u + base);
  text += line;
  // "ADDRESS: OLD NEW", 27 bytes with its CR LF.
  uint32_t address = static_cast<uint32_t>(random() & 0xFFFF);
  while (text.size() < bytes) {
    const uint64_t bits = random();
    address += 4 + static_cast<uint32_t>(bits & 0x3C);
    std::snprintf(line, sizeof line, "%06X: %08X %08X\r\n", address & 0xFFFFFF,
                  static_cast<uint32_t>(bits >> 32), static_cast<uint32_t>(bits >> 8));
    text += line;
  }
  return text;
}

std::string RichPatchText(int index, uint64_t bytes, std::mt19937_64& random) {
  std::string text;
  text.reserve(bytes + 128);
  char line[128];
  std::snprintf(line, sizeof line,
                "; Bench patch %05d\r\n/* of the format's richer lines,\r\n   each at an "
                "address of its own */\r\n",
                index);
  text += line;
  // 64 KiB of addresses a patch.
  std::snprintf(line, sizeof line, "+0x%08X\r\n",
                0x10000000u + static_cast<uint32_t>(index) * 0x10000u);
  text += line;
  uint32_t address = 0;
  while (text.size() < bytes && address < 0xFF00) {
    const uint64_t bits = random();
    const auto word = static_cast<uint32_t>(bits >> 32);
    switch (bits % 4) {
      case 0:  // 0x words, old and new
        std::snprintf(line, sizeof line, "0x%04X: 0x%08X 0x%08X ; words\r\n", address, word,
                      static_cast<uint32_t>(bits));
        address += 4;
        break;
      case 1:  // a string with escapes, new bytes only
        std::snprintf(line, sizeof line, "%04X: \"Bench %05d\\t\\x41\\\"\"\r\n", address, index);
        address += 14;
        break;
      case 2:  // comma groups, old and new
        std::snprintf(line, sizeof line, "%04X: %02X,%04X,0x%02X %02X,%04X,0x%02X\r\n", address,
                      word & 0xFF, word >> 16, (word >> 8) & 0xFF, (word >> 4) & 0xFF,
                      static_cast<uint32_t>(bits) & 0xFFFF, (word >> 12) & 0xFF);
        address += 4;
        break;
      default:  // old bytes, then new ones on a continued line
        std::snprintf(line, sizeof line, "%04X: %08X \\\r\n    %08X\r\n", address, word,
                      static_cast<uint32_t>(bits));
        address += 4;
        break;
    }
    text += line;
  }
  return text;
}

std::vector<std::string> WritePatchTree(const std::string& root, const TreeShape& shape,
                                        uint64_t seed, PatchTextFunction text_of) {
  namespace fs = std::filesystem;
  if (!fs::create_directory(root)) throw std::runtime_error("cannot create " + root);
  std::mt19937_64 random(seed);
  std::vector<std::string> paths;
  for (int i = 0; i < shape.patches; ++i) {
    char relative[64];
    std::snprintf(relative, sizeof relative, "folder%03d/patch%05d.vkp", i % shape.folders, i);
    const fs::path path = fs::path(root) / relative;
    fs::create_directories(path.parent_path());
    uint64_t target = shape.patch_bytes - shape.spread;
    if (shape.spread != 0) target += random() % (2 * shape.spread + 1);
    const std::string text = text_of(i, target, random);
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
    paths.push_back(relative);
  }
  return paths;
}

namespace {

// One patch's text of `lines` lines at `base`: its header, then groups of data lines of 8 old
// and 8 new bytes with a blank line between, the new bytes of version `version`. Versions share
// their first `shared` lines' bytes; the rest of each lies apart.
std::string VersionText(int index, int version, int lines, int shared, uint32_t base,
                        uint64_t family_seed) {
  std::string text;
  char line[96];
  std::snprintf(line, sizeof line,
                ";Patch %05d, version %d\r\n;Author: bench\r\n;Tested on the bench phone\r\n\r\n",
                index, version + 1);
  text += line;
  std::snprintf(line, sizeof line, "+%08X\r\n", base);
  text += line;
  // The same addresses and old bytes for every version of a family; new bytes of their own.
  std::mt19937_64 same(family_seed);
  std::mt19937_64 own(family_seed * 31 + static_cast<uint64_t>(version) + 1);
  uint32_t address = 0;
  for (int i = 0; i < lines; ++i) {
    if (i > 0 && i % 16 == 0) text += "\r\n";
    if (i == shared) address += static_cast<uint32_t>(version) * static_cast<uint32_t>(lines) * 32;
    address += 8 + static_cast<uint32_t>(same() % 4) * 8;
    std::snprintf(line, sizeof line, "%06X: %016llX %016llX%s\r\n", address,
                  static_cast<unsigned long long>(same()), static_cast<unsigned long long>(own()),
                  i % 4 == 0 ? " ;original" : "");
    text += line;
  }
  return text;
}

}  // namespace

std::vector<std::string> WriteRealShapedTree(const std::string& root, int scale, uint64_t seed) {
  namespace fs = std::filesystem;
  if (!fs::create_directory(root)) throw std::runtime_error("cannot create " + root);
  std::mt19937_64 random(seed);
  // Half under 20 lines, most under a few hundred; of each 500, five large ones.
  std::lognormal_distribution<double> small(std::log(13.0), 1.5);
  const int large[] = {40000, 26000, 17000, 11000, 10000};
  std::vector<std::string> paths;
  int index = 0;
  // Each family of versions on bytes of its own, apart from the others'.
  uint32_t next_base = 0xA0000000u;
  for (int set = 0; set < scale; ++set) {
    for (int made = 0; made < 500;) {
      const int lines = made < 5 ? large[made] : std::clamp(int(small(random)), 1, 3000);
      // Half the small ones come in two or three versions.
      const int versions = made >= 5 && random() % 2 == 0 ? 2 + int(random() % 3 != 0) : 1;
      const int shared = 36 + int(random() % 64);
      const uint32_t base = next_base;
      next_base += static_cast<uint32_t>(lines) * 32 * 3 + 0x1000;
      const uint64_t family_seed = random();
      for (int v = 0; v < versions && made < 500; ++v, ++made) {
        char relative[64];
        std::snprintf(relative, sizeof relative, "model%02d/patch%05d_v%d.vkp", index % 25, index,
                      v + 1);
        const fs::path path = fs::path(root) / relative;
        fs::create_directories(path.parent_path());
        const std::string text = VersionText(index, v, lines, shared, base, family_seed);
        std::ofstream out(path, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
        paths.push_back(relative);
      }
      ++index;
    }
  }
  return paths;
}

}  // namespace sheaf::bench
