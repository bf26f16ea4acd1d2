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

std::vector<std::string> WritePatchTree(const std::string& root, const TreeShape& shape,
                                        uint64_t seed) {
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
    const std::string text = PatchText(i, target, random);
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
    paths.push_back(relative);
  }
  return paths;
}

}  // namespace sheaf::bench
