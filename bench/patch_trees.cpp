#include "patch_trees.h"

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

}  // namespace sheaf::bench
