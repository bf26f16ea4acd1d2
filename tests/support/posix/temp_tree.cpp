/*
 * Carries TempTree on POSIX. The constructor makes a unique folder under the system's temporary
 * path and notes the current directory, the file helpers work through std::filesystem on paths
 * built by Path, and the destructor removes the tree and moves back to the noted directory.
 * Removal steps through the tree with chdir, so the destructor changes the current directory
 * before it restores it.
 */
#include "temp_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace sheaf::test_support {

namespace {

// Removes the folder `name` of the current directory and all it holds, stepping in with
// chdir: a tree thousands of folders deep has paths the kernel refuses, and keeping one open
// handle per level would run out of them.
void RemoveFolder(const char* name) {
  // O_NOFOLLOW makes a symbolic link named `name` fail to open, so its target is never entered; an
  // open failure leaves the folder in place.
  const int fd = ::open(name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  // Once fdopendir succeeds the stream owns fd and closedir closes both; otherwise fd is closed
  // alone.
  if (dir == nullptr || ::fchdir(fd) != 0) {
    dir ? ::closedir(dir) : ::close(fd);
    return;
  }
  // Subfolders are only gathered while listing and are removed after closedir, so no level keeps a
  // handle open during the recursion.
  std::vector<std::string> folders;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    struct stat st;
    // Entries are examined without following links, so a link to a folder is unlinked as a name
    // rather than emptied.
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
      folders.emplace_back(entry_name);
    } else {
      ::unlinkat(fd, entry->d_name, 0);
    }
  }
  ::closedir(dir);
  for (const std::string& folder : folders) RemoveFolder(folder.c_str());
  // The chdir back to the parent must come first, since rmdir takes `name` relative to the current
  // directory.
  if (::chdir("..") == 0) ::rmdir(name);
}

}  // namespace

TempTree::TempTree() {
  std::string pattern = (fs::temp_directory_path() / "sheafwright-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place and makes the folder, so the pattern becomes the root.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  start_dir_ = fs::current_path().string();
}

TempTree::~TempTree() {
  const fs::path root = root_;
  if (::chdir(root.parent_path().c_str()) == 0) RemoveFolder(root.filename().c_str());
  std::error_code ignored;
  fs::current_path(start_dir_, ignored);
}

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

void TempTree::SetReadOnly(std::string_view relative, bool read_only) const {
  if (::chmod(Path(relative).c_str(), read_only ? 0444 : 0644) != 0) {
    throw std::runtime_error("cannot change the mode of " + Path(relative));
  }
}

bool TempTree::IsReadOnly(std::string_view relative) const {
  struct stat st;
  return ::stat(Path(relative).c_str(), &st) == 0 && (st.st_mode & 0777) == 0444;
}

std::string TempTree::CurrentDir() { return fs::current_path().string(); }

std::map<std::string, std::string> TempTree::Snapshot(std::string_view relative) const {
  std::map<std::string, std::string> files;
  const fs::path base = Path(relative);
  for (const auto& entry : fs::recursive_directory_iterator(base)) {
    // is_regular_file follows links, so the is_symlink check keeps linked files out.
    if (entry.is_regular_file() && !entry.is_symlink()) {
      const std::string name = fs::relative(entry.path(), base).string();
      files[name] = Read(fs::relative(entry.path(), root_).string());
    }
  }
  return files;
}

}  // namespace sheaf::test_support
