#include "temp_tree.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace sheaf::testing {

TempTree::TempTree() {
  std::string pattern = (fs::temp_directory_path() / "sheafwright-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  start_dir_ = fs::current_path().string();
}

TempTree::~TempTree() {
  std::error_code ignored;
  fs::current_path(start_dir_, ignored);
  fs::remove_all(root_, ignored);
}

std::string TempTree::Path(std::string_view relative) const {
  return relative.empty() ? root_ : root_ + "/" + std::string(relative);
}

std::string TempTree::Folder(std::string_view relative) const { return Path(relative) + "/"; }

void TempTree::Write(std::string_view relative, std::string_view bytes) const {
  const fs::path path = Path(relative);
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void TempTree::MakeDir(std::string_view relative) const { fs::create_directories(Path(relative)); }

std::string TempTree::Read(std::string_view relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + Path(relative));
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool TempTree::Exists(std::string_view relative) const {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(Path(relative), ignored));
}

std::vector<std::string> TempTree::Names(std::string_view relative) const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Path(relative))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, std::string> TempTree::Snapshot(std::string_view relative) const {
  std::map<std::string, std::string> files;
  const fs::path base = Path(relative);
  for (const auto& entry : fs::recursive_directory_iterator(base)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      const std::string name = fs::relative(entry.path(), base).string();
      files[name] = Read(fs::relative(entry.path(), root_).string());
    }
  }
  return files;
}

}  // namespace sheaf::testing
